#include "lib/window_shape.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"

namespace velmorane {
namespace {

Json cardArgs(double width, double height, double radius) {
  return {
      {"viewport", {{"width", width}, {"height", height}}},
      {"rects", {{{"x", 0}, {"y", 0}, {"width", width}, {"height", height}, {"radius", radius}}}}};
}

struct BadShapeCase {
  const char* what;
  Json args;
  const char* error;
};

class BadShape : public ::testing::TestWithParam<BadShapeCase> {};

TEST_P(BadShape, IsRefusedWithTheReason) {
  try {
    parseWindowShape(GetParam().args);
    FAIL() << "accepted";
  } catch (const ArgumentError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().error), std::string::npos) << e.what();
  }
}

Json withRect(const char* key, Json value) {
  Json args = cardArgs(220, 86, 12);
  args["rects"][0][key] = std::move(value);
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    WindowShape, BadShape,
    ::testing::Values(
        BadShapeCase{"no viewport", Json{{"rects", Json::array()}}, "`viewport`"},
        BadShapeCase{"not an object", Json::array(), "`viewport`"},
        BadShapeCase{"an empty viewport",
                     Json{{"viewport", {{"width", 0}, {"height", 86}}}, {"rects", Json::array()}},
                     "`viewport.width`"},
        BadShapeCase{"no rects", Json{{"viewport", {{"width", 220}, {"height", 86}}}}, "`rects`"},
        BadShapeCase{"too many rects",
                     Json{{"viewport", {{"width", 220}, {"height", 86}}},
                          {"rects", Json(std::vector<Json>(kMaxShapeRects + 1,
                                                           cardArgs(220, 86, 0)["rects"][0]))}},
                     "at most 8"},
        BadShapeCase{"a rect that is a number",
                     Json{{"viewport", {{"width", 220}, {"height", 86}}}, {"rects", {3}}},
                     "a list of objects"},
        BadShapeCase{"a radius that was NaN", withRect("radius", nullptr), "`rects.radius`"},
        BadShapeCase{"a negative width", withRect("width", -4), "`rects.width`"},
        BadShapeCase{"a width past any window", withRect("width", 1e9), "`rects.width`"},
        BadShapeCase{"a place past any window", withRect("x", -1e9), "`rects.x`"},
        BadShapeCase{"a text", withRect("y", "0"), "`rects.y`"}),
    test::namedBy([](const BadShapeCase& c) { return c.what; }));

TEST(WindowShape, ARadiusIsAtMostHalfTheShorterSide) {
  EXPECT_EQ(parseWindowShape(cardArgs(220, 86, 500)).rects.at(0).radius, 43);
  EXPECT_EQ(parseWindowShape(cardArgs(220, 86, 12)).rects.at(0).radius, 12);
  EXPECT_TRUE(parseWindowShape(
                  Json{{"viewport", {{"width", 220}, {"height", 86}}}, {"rects", Json::array()}})
                  .rects.empty());
}

bool covers(const std::vector<Rect>& rects, int x, int y) {
  for (const Rect& r : rects)
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  return false;
}

struct PixelsCase {
  const char* what;
  WindowShape shape;
  Size client;
  std::vector<Point> in;   // pixels the card touches, or just off its edge
  std::vector<Point> out;  // see-through pixels clicks go past
};

class ShapePixels : public ::testing::TestWithParam<PixelsCase> {};

TEST_P(ShapePixels, CoverTheCardAndLeaveItsCornersOut) {
  const PixelsCase& c = GetParam();
  auto rects = shapeRects(c.shape, c.client);
  ASSERT_TRUE(rects);
  for (const Rect& r : *rects) {
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    EXPECT_LE(r.x + r.width, c.client.width);
    EXPECT_LE(r.y + r.height, c.client.height);
  }
  for (Point p : c.in) EXPECT_TRUE(covers(*rects, p.x, p.y)) << p.x << "," << p.y;
  for (Point p : c.out) EXPECT_FALSE(covers(*rects, p.x, p.y)) << p.x << "," << p.y;
}

const WindowShape kCard{220, 86, {{0, 0, 220, 86, 12}}};

INSTANTIATE_TEST_SUITE_P(
    WindowShape, ShapePixels,
    ::testing::Values(
        PixelsCase{"the bar at scale 1",
                   kCard,
                   {220, 86},
                   {{110, 0}, {0, 43}, {219, 43}, {110, 85}, {110, 43}, {4, 4}, {12, 0}, {0, 12}},
                   {{0, 0}, {1, 1}, {219, 0}, {0, 85}, {219, 85}, {2, 0}, {0, 2}}},
        // 144 DPI, or text at 150 %: the corner grows with the page.
        PixelsCase{"the bar at scale 1.5",
                   kCard,
                   {330, 129},
                   {{165, 0}, {0, 64}, {329, 64}, {165, 128}, {6, 6}, {18, 0}},
                   {{0, 0}, {2, 2}, {329, 0}, {0, 128}, {327, 126}, {3, 0}}},
        // A window a pixel off the viewport's proportions is rounding.
        PixelsCase{"rounded up by a pixel",
                   WindowShape{220, 86, {{0, 0, 220, 86, 12}}},
                   {275, 108},
                   {{137, 107}, {274, 54}},
                   {{0, 0}, {274, 107}}},
        // A card with a margin: the margin lets clicks through, bar a
        // pixel kept for the antialiased edge.
        PixelsCase{"a card inside a margin",
                   WindowShape{100, 100, {{10, 10, 80, 80, 0}}},
                   {100, 100},
                   {{9, 50}, {90, 50}, {50, 9}, {9, 9}},
                   {{8, 50}, {91, 50}, {50, 91}, {5, 5}}},
        // Two cards: each keeps its own corners.
        PixelsCase{"two cards",
                   WindowShape{100, 200, {{0, 0, 100, 100, 10}, {0, 100, 100, 100, 10}}},
                   {100, 200},
                   {{50, 99}, {50, 100}, {50, 0}},
                   {{0, 0}, {0, 199}, {99, 101}, {0, 98}}}),
    test::namedBy([](const PixelsCase& c) { return c.what; }));

TEST(WindowShape, IsSetAsideWhileTheWindowHasOtherProportions) {
  // The panel opened or the layout changed: the page measures again.
  EXPECT_FALSE(shapeRects(kCard, {248, 406}));
  EXPECT_FALSE(shapeRects(kCard, {330, 40}));
  EXPECT_FALSE(shapeRects(kCard, {0, 0}));
  EXPECT_FALSE(shapeRects(WindowShape{220, 86, {}}, {220, 86}));
  EXPECT_TRUE(shapeRects(kCard, {440, 172}));
}

}  // namespace
}  // namespace velmorane
