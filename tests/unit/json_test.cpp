#include <gtest/gtest.h>

#include <string>

#include "case_name.hpp"
#include "lib/dispatch.hpp"

namespace velmorane {
namespace {

std::string arrays(int depth, const std::string& inside = "") {
  return std::string(depth, '[') + inside + std::string(depth, ']');
}

struct DepthCase {
  const char* what;
  std::string text;
  bool kept;
};

class JsonDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepth, IsRefusedPastTheLimitAndOnlyThere) {
  const auto parsed = parseJsonWithinDepth(GetParam().text);
  EXPECT_EQ(parsed.has_value(), GetParam().kept);
  if (parsed) {
    EXPECT_EQ(*parsed, Json::parse(GetParam().text));
  }
}

// The limit counts what sits inside containers: a value or key inside more
// than kMaxJsonDepth of them is refused, an empty container at the limit is
// not. Brackets inside strings are text.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonDepth,
    testing::Values(
        DepthCase{"empty at the limit", arrays(kMaxJsonDepth + 1), true},
        DepthCase{"empty past the limit", arrays(kMaxJsonDepth + 2), false},
        DepthCase{"value at the limit", arrays(kMaxJsonDepth, "1"), true},
        DepthCase{"value past the limit", arrays(kMaxJsonDepth + 1, "1"), false},
        DepthCase{"string past the limit", arrays(kMaxJsonDepth + 1, "\"a\""), false},
        DepthCase{"object past the limit", arrays(kMaxJsonDepth + 1, "{}"), false},
        DepthCase{"key past the limit", arrays(kMaxJsonDepth, "{\"k\": 1}"), false},
        DepthCase{"brackets in a string", "[\"" + std::string(500, '[') + "\"]", true},
        DepthCase{"escaped quote then brackets", "[\"\\\"" + std::string(500, '{') + "\"]", true},
        DepthCase{"escaped backslash ends the string",
                  "[\"\\\\\", " + arrays(kMaxJsonDepth + 1) + "]", false},
        DepthCase{"siblings each within",
                  "[" + arrays(kMaxJsonDepth) + ", " + arrays(kMaxJsonDepth) + "]", true},
        DepthCase{"malformed", "[{]", false}, DepthCase{"cut off", "{\"a\": [", false},
        DepthCase{"stray closers", "]]]]" + arrays(kMaxJsonDepth + 3), false}),
    [](const auto& param) { return test::caseName(param.index, param.param.what); });

TEST(JsonParse, ALongArrayOfObjectsIsReadWhole) {
  // The case that took quadratic time; its figures are in bench/json.
  std::string text = "[";
  for (int i = 0; i < 20000; ++i) text += i == 0 ? "{}" : ",{}";
  text += "]";
  const auto parsed = parseJsonWithinDepth(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 20000u);
}

}  // namespace
}  // namespace velmorane
