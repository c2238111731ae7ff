#include "lib/widget_place.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "case_name.hpp"

namespace velmorane {
namespace {

MonitorInfo monitorAt(int x, int y, int width, int height, int panelBelow = 0) {
  MonitorInfo m;
  m.position = {x, y};
  m.size = {width, height};
  m.workAreaPosition = {x, y};
  m.workAreaSize = {width, height - panelBelow};
  return m;
}

struct OnScreenCase {
  const char* what;
  Point from;
  Point expected;
};

class KeptOnScreen : public ::testing::TestWithParam<OnScreenCase> {};

// Two monitors side by side, the right one smaller, with a 40 px panel.
const std::vector<MonitorInfo> kPair{monitorAt(0, 0, 1920, 1080, 40),
                                     monitorAt(1920, 0, 1280, 800, 40)};
constexpr Size kWidget{220, 86};

TEST_P(KeptOnScreen, MovesTheWidgetOnlyAsFarAsItMust) {
  const auto& c = GetParam();
  const Point at = keepOnScreen(c.from, kWidget, kPair);
  EXPECT_EQ(std::pair(at.x, at.y), std::pair(c.expected.x, c.expected.y));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptOnScreen,
    ::testing::Values(
        OnScreenCase{"inside the first monitor stays", {40, 40}, {40, 40}},
        OnScreenCase{"over the first monitor's panel stays", {1600, 990}, {1600, 990}},
        OnScreenCase{"inside the second monitor stays", {2900, 700}, {2900, 700}},
        OnScreenCase{
            "below the smaller monitor comes up into its work area", {2900, 1000}, {2900, 674}},
        OnScreenCase{
            "across both monitors goes into the one it overlaps most", {1800, 40}, {1700, 40}},
        OnScreenCase{"where a monitor was comes to the nearest", {5000, 300}, {2980, 300}},
        OnScreenCase{"above every monitor comes down", {300, -500}, {300, 0}}),
    [](const auto& c) { return test::caseName(c.index, c.param.what); });

TEST(KeptOnScreenWithoutMonitors, LeavesThePositionAlone) {
  const Point at = keepOnScreen({-9000, 9000}, kWidget, {});
  EXPECT_EQ(std::pair(at.x, at.y), std::pair(-9000, 9000));
}

TEST(MonitorArrangement, IsTheSameInAnyOrderAndDiffersWithGeometryOrScale) {
  std::vector<MonitorInfo> reversed{kPair[1], kPair[0]};
  EXPECT_EQ(monitorArrangement(kPair), monitorArrangement(reversed));
  std::vector<MonitorInfo> smaller{kPair[0], monitorAt(1920, 0, 1024, 768)};
  EXPECT_NE(monitorArrangement(kPair), monitorArrangement(smaller));
  std::vector<MonitorInfo> scaled = kPair;
  scaled[0].scaleFactor = 2;
  EXPECT_NE(monitorArrangement(kPair), monitorArrangement(scaled));
  // The work area (a panel moved) is not a new arrangement.
  std::vector<MonitorInfo> panel = kPair;
  panel[0].workAreaSize.height = 1000;
  EXPECT_EQ(monitorArrangement(kPair), monitorArrangement(panel));
}

TEST(KeptPosition, ThisArrangementsElseTheLastElseNone) {
  const Json stored = Json::parse(R"({
    "arrangement A": {"x": 10, "y": 20, "scale": 2},
    "last": {"x": 30, "y": 40}
  })");
  auto a = keptPositionFor(stored, "A");
  ASSERT_TRUE(a);
  EXPECT_EQ(std::pair(a->physical.x, a->physical.y), std::pair(10, 20));
  EXPECT_EQ(a->scale, 2);
  auto other = keptPositionFor(stored, "B");
  ASSERT_TRUE(other);
  EXPECT_EQ(std::pair(other->physical.x, other->physical.y), std::pair(30, 40));
  EXPECT_EQ(other->scale, 1);
  EXPECT_FALSE(keptPositionFor(Json::object(), "A"));

  const auto round = keptPositionFor(Json{{"last", keptPositionJson({{-5, 7}, 1.5})}}, "A");
  ASSERT_TRUE(round);
  EXPECT_EQ(std::pair(round->physical.x, round->physical.y), std::pair(-5, 7));
  EXPECT_EQ(round->scale, 1.5);
}

TEST(KeptPosition, AValueOfTheWrongFormCountsAsAbsent) {
  for (const char* text :
       {R"({"last": [1, 2]})", R"({"last": {"x": "10", "y": 20}})", R"({"last": {"x": 10}})",
        R"({"last": {"x": 1e300, "y": 0}})", R"({"arrangement A": null})", R"([1])"}) {
    EXPECT_FALSE(keptPositionFor(Json::parse(text), "A")) << text;
  }
  // A scale out of reason is dropped, the position kept.
  auto odd = keptPositionFor(Json::parse(R"({"last": {"x": 1, "y": 2, "scale": 0}})"), "A");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->scale, 1);
}

struct BesideCase {
  const char* what;
  Rect widget;
  Point expected;
};

class PlacedBeside : public ::testing::TestWithParam<BesideCase> {};

constexpr Rect kArea{0, 0, 1280, 760};
constexpr Size kWindow{400, 600};

TEST_P(PlacedBeside, InsideTheWorkAreaClearOfTheWidgetWhereThereIsRoom) {
  const auto& c = GetParam();
  const Point at = placeBeside(c.widget, kWindow, kArea, 12);
  EXPECT_EQ(std::pair(at.x, at.y), std::pair(c.expected.x, c.expected.y));
  const Rect placed{at.x, at.y, kWindow.width, kWindow.height};
  EXPECT_GE(placed.x, kArea.x);
  EXPECT_GE(placed.y, kArea.y);
  EXPECT_LE(placed.x + placed.width, kArea.x + kArea.width);
  EXPECT_LE(placed.y + placed.height, kArea.y + kArea.height);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacedBeside,
    ::testing::Values(
        BesideCase{"top left goes to the right, level with it", {40, 40, 220, 86}, {272, 40}},
        BesideCase{"bottom right goes to the left, its bottom in the area",
                   {1020, 660, 220, 86},
                   {608, 160}},
        BesideCase{"wide widget in the middle goes below", {100, 20, 1080, 86}, {440, 118}},
        BesideCase{"wide widget low down goes above", {100, 660, 1080, 86}, {440, 48}},
        BesideCase{"no side clear takes the widest and stays in the area",
                   {300, 300, 700, 300},
                   {0, 160}}),
    [](const auto& c) { return test::caseName(c.index, c.param.what); });

}  // namespace
}  // namespace velmorane
