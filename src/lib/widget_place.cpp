#include "lib/widget_place.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace velmorane {

namespace {

Rect geometryOf(const MonitorInfo& m) {
  return {m.position.x, m.position.y, m.size.width, m.size.height};
}

Rect workAreaOf(const MonitorInfo& m) {
  // A platform that gives no work area leaves the whole monitor.
  if (m.workAreaSize.width <= 0 || m.workAreaSize.height <= 0) return geometryOf(m);
  return {m.workAreaPosition.x, m.workAreaPosition.y, m.workAreaSize.width, m.workAreaSize.height};
}

bool contains(const Rect& outer, const Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::int64_t overlap(const Rect& a, const Rect& b) {
  const std::int64_t w = std::min<std::int64_t>(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const std::int64_t h =
      std::min<std::int64_t>(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the rectangles' centres.
double centreDistance(const Rect& a, const Rect& b) {
  const double dx = (a.x + a.width / 2.0) - (b.x + b.width / 2.0);
  const double dy = (a.y + a.height / 2.0) - (b.y + b.height / 2.0);
  return dx * dx + dy * dy;
}

// The start of a length `length` inside [from, from + room): as near `at` as
// it can be; at `from` when it is longer than the room.
int clampInto(int at, int length, int from, int room) {
  if (length >= room) return from;
  return std::clamp(at, from, from + room - length);
}

std::optional<int> integerIn(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double n = it->get<double>();
  constexpr double kLimit = kMaxWindowLength * 8.0;
  if (!std::isfinite(n) || n < -kLimit || n > kLimit) return std::nullopt;
  return static_cast<int>(std::lround(n));
}

std::optional<KeptPosition> positionIn(const Json& stored, const std::string& key) {
  auto it = stored.find(key);
  if (it == stored.end() || !it->is_object()) return std::nullopt;
  auto x = integerIn(*it, "x");
  auto y = integerIn(*it, "y");
  if (!x || !y) return std::nullopt;
  KeptPosition kept{{*x, *y}, 1};
  if (auto s = it->find("scale"); s != it->end() && s->is_number()) {
    const double scale = s->get<double>();
    if (std::isfinite(scale) && scale >= 0.5 && scale <= 8) kept.scale = scale;
  }
  return kept;
}

}  // namespace

std::string monitorArrangement(std::span<const MonitorInfo> monitors) {
  std::vector<std::string> parts;
  for (const auto& m : monitors) {
    parts.push_back(std::to_string(m.position.x) + "," + std::to_string(m.position.y) + "," +
                    std::to_string(m.size.width) + "x" + std::to_string(m.size.height) + "@" +
                    std::to_string(static_cast<int>(std::lround(m.scaleFactor * 100))));
  }
  std::sort(parts.begin(), parts.end());
  std::string key;
  for (const auto& part : parts) {
    if (!key.empty()) key += ";";
    key += part;
  }
  return key;
}

Point keepOnScreen(Point topLeft, Size size, std::span<const MonitorInfo> monitors) {
  if (monitors.empty()) return topLeft;
  const Rect window{topLeft.x, topLeft.y, std::max(1, size.width), std::max(1, size.height)};
  for (const auto& m : monitors) {
    if (contains(geometryOf(m), window)) return topLeft;
  }
  const MonitorInfo* best = &monitors.front();
  std::int64_t bestOverlap = -1;
  double bestDistance = std::numeric_limits<double>::max();
  for (const auto& m : monitors) {
    const std::int64_t o = overlap(geometryOf(m), window);
    const double d = centreDistance(geometryOf(m), window);
    if (o > bestOverlap || (o == bestOverlap && d < bestDistance)) {
      best = &m;
      bestOverlap = o;
      bestDistance = d;
    }
  }
  const Rect area = workAreaOf(*best);
  return {clampInto(window.x, window.width, area.x, area.width),
          clampInto(window.y, window.height, area.y, area.height)};
}

Point placeBeside(const Rect& anchor, Size size, const Rect& workArea, int gap) {
  const int areaRight = workArea.x + workArea.width;
  const int areaBottom = workArea.y + workArea.height;
  const int roomRight = areaRight - (anchor.x + anchor.width + gap);
  const int roomLeft = anchor.x - gap - workArea.x;
  const int roomBelow = areaBottom - (anchor.y + anchor.height + gap);
  const int roomAbove = anchor.y - gap - workArea.y;
  // Beside the widget, level with its top where the work area allows.
  const int level = clampInto(anchor.y, size.height, workArea.y, workArea.height);
  const int centred =
      clampInto(anchor.x + (anchor.width - size.width) / 2, size.width, workArea.x, workArea.width);
  if (roomRight >= size.width) return {anchor.x + anchor.width + gap, level};
  if (roomLeft >= size.width) return {anchor.x - gap - size.width, level};
  if (roomBelow >= size.height) return {centred, anchor.y + anchor.height + gap};
  if (roomAbove >= size.height) return {centred, anchor.y - gap - size.height};
  // Nowhere clear of it: the widest side, the window pushed into the area.
  const int most = std::max({roomRight, roomLeft, roomBelow, roomAbove});
  if (most == roomRight)
    return {clampInto(anchor.x + anchor.width + gap, size.width, workArea.x, workArea.width),
            level};
  if (most == roomLeft)
    return {clampInto(anchor.x - gap - size.width, size.width, workArea.x, workArea.width), level};
  if (most == roomBelow)
    return {centred,
            clampInto(anchor.y + anchor.height + gap, size.height, workArea.y, workArea.height)};
  return {centred,
          clampInto(anchor.y - gap - size.height, size.height, workArea.y, workArea.height)};
}

std::optional<KeptPosition> keptPositionFor(const Json& stored, const std::string& arrangement) {
  if (!stored.is_object()) return std::nullopt;
  if (auto kept = positionIn(stored, "arrangement " + arrangement)) return kept;
  return positionIn(stored, "last");
}

Json keptPositionJson(const KeptPosition& position) {
  return {{"x", position.physical.x}, {"y", position.physical.y}, {"scale", position.scale}};
}

}  // namespace velmorane
