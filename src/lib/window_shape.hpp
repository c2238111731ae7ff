// A window's shape as its page draws it, so that where the page leaves the
// window see-through (the widget's rounded corners) clicks reach what is
// behind. The page measures its card in CSS pixels; the backend applies the
// shape in its own pixels.
#pragma once

#include <optional>
#include <vector>

#include "lib/backend.hpp"
#include "lib/dispatch.hpp"

namespace velmorane {

inline constexpr std::size_t kMaxShapeRects = 8;

// `{"viewport": {"width", "height"}, "rects": [{"x", "y", "width", "height",
// "radius"}, …]}`; a radius larger than half the shorter side is taken as
// that. Throws ArgumentError.
WindowShape parseWindowShape(const Json& args);

// The shape as pixel rectangles of a client area `client` pixels large
// (rows of equal extent merged), each rounded rectangle grown by a pixel so
// that the page's antialiased edge stays inside. None when the client's
// proportions are not the viewport's: the window was resized since the page
// measured, and until it measures again the whole window counts.
std::optional<std::vector<Rect>> shapeRects(const WindowShape& shape, Size client);

}  // namespace velmorane
