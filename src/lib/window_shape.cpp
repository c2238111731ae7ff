#include "lib/window_shape.hpp"

#include <algorithm>
#include <cmath>

#include "lib/window_options.hpp"

namespace velmorane {

namespace {

constexpr const char* kOp = "window.set_shape";

[[noreturn]] void bad(const std::string& name, const std::string& expected) {
  throw ArgumentError("invalid args `" + name + "` for command `" + kOp + "`: expected " +
                      expected);
}

double number(const Json& object, const std::string& name, const std::string& shownAs, double min,
              double max) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_number()) bad(shownAs, "a number");
  const double n = it->get<double>();
  if (!std::isfinite(n) || n < min || n > max)
    bad(shownAs, "a number from " + std::to_string(static_cast<long>(min)) + " to " +
                     std::to_string(static_cast<long>(max)));
  return n;
}

// A proportion mismatch up to this many CSS pixels is rounding (the window
// is sized to whole pixels, the viewport reported in whole CSS pixels).
constexpr double kViewportSlack = 2;

void addRows(const RoundedRect& css, double sx, double sy, Size client, std::vector<Rect>& out) {
  // Grown by a pixel all round, the arc one pixel further out.
  const double left = css.x * sx - 1;
  const double top = css.y * sy - 1;
  const double right = (css.x + css.width) * sx + 1;
  const double bottom = (css.y + css.height) * sy + 1;
  const double r = std::min({css.radius > 0 ? css.radius * std::min(sx, sy) + 1 : 0.0,
                             (right - left) / 2, (bottom - top) / 2});
  const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
  const int endRow = std::min(client.height, static_cast<int>(std::ceil(bottom)));
  const std::size_t start = out.size();
  for (int row = firstRow; row < endRow; ++row) {
    // The row's edge nearest the arc's centre, where the arc reaches furthest
    // out: every pixel the card touches stays in.
    double dy = 0;
    if (row + 1 < top + r) dy = top + r - (row + 1);
    if (row > bottom - r) dy = row - (bottom - r);
    dy = std::min(dy, r);
    const double inset = r - std::sqrt(r * r - dy * dy);
    const int x0 = std::max(0, static_cast<int>(std::floor(left + inset)));
    const int x1 = std::min(client.width, static_cast<int>(std::ceil(right - inset)));
    if (x1 <= x0) continue;
    if (out.size() > start) {
      Rect& last = out.back();
      if (last.x == x0 && last.width == x1 - x0 && last.y + last.height == row) {
        ++last.height;
        continue;
      }
    }
    out.push_back({x0, row, x1 - x0, 1});
  }
}

}  // namespace

WindowShape parseWindowShape(const Json& args) {
  WindowShape shape;
  auto viewport = args.find("viewport");
  if (viewport == args.end() || !viewport->is_object()) bad("viewport", "an object");
  shape.viewportWidth = number(*viewport, "width", "viewport.width", 1, kMaxWindowLength);
  shape.viewportHeight = number(*viewport, "height", "viewport.height", 1, kMaxWindowLength);
  auto rects = args.find("rects");
  if (rects == args.end() || !rects->is_array() || rects->size() > kMaxShapeRects)
    bad("rects", "a list of at most " + std::to_string(kMaxShapeRects) + " rectangles");
  for (const Json& item : *rects) {
    if (!item.is_object()) bad("rects", "a list of objects");
    RoundedRect r;
    constexpr double kFar = kMaxWindowLength;
    r.x = number(item, "x", "rects.x", -kFar, kFar);
    r.y = number(item, "y", "rects.y", -kFar, kFar);
    r.width = number(item, "width", "rects.width", 0, kFar);
    r.height = number(item, "height", "rects.height", 0, kFar);
    r.radius =
        std::min(number(item, "radius", "rects.radius", 0, kFar), std::min(r.width, r.height) / 2);
    shape.rects.push_back(r);
  }
  return shape;
}

std::optional<std::vector<Rect>> shapeRects(const WindowShape& shape, Size client) {
  if (shape.rects.empty() || client.width <= 0 || client.height <= 0 || shape.viewportWidth <= 0 ||
      shape.viewportHeight <= 0)
    return std::nullopt;
  const double sx = client.width / shape.viewportWidth;
  const double sy = client.height / shape.viewportHeight;
  // Measured for other proportions (a panel opened, another layout): stale.
  // Each side is checked at the other's scale; rounding shows on the long
  // side at the short side's scale, so one side within the slack will do.
  if (std::abs(client.height / sx - shape.viewportHeight) > kViewportSlack &&
      std::abs(client.width / sy - shape.viewportWidth) > kViewportSlack)
    return std::nullopt;
  std::vector<Rect> out;
  for (const RoundedRect& r : shape.rects) addRows(r, sx, sy, client, out);
  return out;
}

}  // namespace velmorane
