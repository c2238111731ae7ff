// Where windows go on screen: the widget's kept position, brought back onto
// the monitors there are now, and the secondary windows placed beside it.
// Every length here is in physical pixels.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "lib/backend.hpp"
#include "lib/dispatch.hpp"

namespace velmorane {

// One key per arrangement of monitors: their geometry and scale, in a fixed
// order whatever order the platform lists them in.
std::string monitorArrangement(std::span<const MonitorInfo> monitors);

// The window's top-left corner, moved as little as needed so that the window
// lies inside a monitor: unchanged when it already lies inside one, else
// inside the work area of the monitor it overlaps most (or the nearest).
// Unchanged when there are no monitors.
Point keepOnScreen(Point topLeft, Size size, std::span<const MonitorInfo> monitors);

// Top-left corner of a window of `size` beside `anchor`, `gap` apart, inside
// `workArea`: to the right when it fits there, else to the left, else below,
// else above; where none fits, the side with the most room, clamped into the
// work area (the window may then cover the anchor).
Point placeBeside(const Rect& anchor, Size size, const Rect& workArea, int gap);

// The widget's kept positions, as its store file holds them: one entry
// "arrangement <key>" per monitor arrangement and "last", the one written
// most recently, each {"x": .., "y": .., "scale": ..}.
inline constexpr const char* kPositionStore = "widget-position.json";

struct KeptPosition {
  Point physical;
  double scale = 1;
};

// The position for this arrangement, else the most recent one of any
// arrangement; none when the store holds nothing usable (a value of the
// wrong form counts as absent).
std::optional<KeptPosition> keptPositionFor(const Json& stored, const std::string& arrangement);

// One entry's value.
Json keptPositionJson(const KeptPosition& position);

}  // namespace velmorane
