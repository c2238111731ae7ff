#include "lib/origin.hpp"

#include <gtest/gtest.h>

#include "case_name.hpp"

namespace velmorane {
namespace {

struct OriginCase {
  const char* url;
  bool ours;
};

class AppOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AppOrigin, ParsesTheAddress) { EXPECT_EQ(isAppOrigin(GetParam().url), GetParam().ours); }

INSTANTIATE_TEST_SUITE_P(
    Urls, AppOrigin,
    ::testing::Values(
        OriginCase{"velmorane://localhost/index.html", true},
        OriginCase{"velmorane://localhost", true},
        OriginCase{"velmorane://localhost/index.html?window=tasks#x", true},
        OriginCase{"velmorane://localhost?window=tasks", true},
        OriginCase{"velmorane://localhost.evil.example/", false},
        OriginCase{"velmorane://localhost:8080/", false},
        OriginCase{"velmorane://localhostx/", false},
        OriginCase{"velmorane://user@localhost/", false}, OriginCase{"https://localhost/", false},
        OriginCase{"http://velmorane.localhost/", false}, OriginCase{"about:blank", false},
        OriginCase{"", false}, OriginCase{"data:text/html,velmorane://localhost/", false},
        // Scheme and host compare without regard to case, as URLs do;
        // another engine may report them either way.
        OriginCase{"VELMORANE://LocalHost/index.html", true},
        OriginCase{"velmorane://localhost#x", true}, OriginCase{"velmorane://localhost:/", false},
        OriginCase{"velmorane://localhost./", false}, OriginCase{"velmorane://%6cocalhost/", false},
        OriginCase{"velmorane://localhost\\evil.example/", false},
        OriginCase{"velmorane:localhost/index.html", false},
        OriginCase{"velmorane:///localhost/", false}, OriginCase{" velmorane://localhost/", false},
        OriginCase{"velmorane://local host/", false}, OriginCase{"velmoranex://localhost/", false}),
    test::namedBy([](const OriginCase& c) { return c.url; }));

TEST(AppOriginRest, IsWhatFollowsTheOrigin) {
  EXPECT_EQ(appOriginRest("velmorane://localhost/index.html?window=tasks#x"),
            "/index.html?window=tasks#x");
  EXPECT_EQ(appOriginRest("velmorane://localhost"), "");
  EXPECT_EQ(appOriginRest("velmorane://localhost?window=tasks"), "?window=tasks");
  EXPECT_EQ(appOriginRest("https://localhost/index.html"), std::nullopt);
}

struct ResolveCase {
  const char* url;
  const char* resolved;  // null: refused
};

class ResolveAppUrl : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveAppUrl, KeepsWindowsOnOurOrigin) {
  auto resolved = resolveAppUrl(GetParam().url);
  if (GetParam().resolved == nullptr) {
    EXPECT_FALSE(resolved.has_value()) << *resolved;
  } else {
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(*resolved, GetParam().resolved);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ResolveAppUrl,
    ::testing::Values(
        ResolveCase{"index.html", "velmorane://localhost/index.html"},
        ResolveCase{"index.html?window=settings",
                    "velmorane://localhost/index.html?window=settings"},
        ResolveCase{"/index.html", "velmorane://localhost/index.html"},
        // Protocol-relative addresses would name another host; here they stay a path.
        ResolveCase{"//evil.example/x", "velmorane://localhost/evil.example/x"},
        ResolveCase{"velmorane://localhost/index.html", "velmorane://localhost/index.html"},
        ResolveCase{"https://example.com/", nullptr}, ResolveCase{"javascript:alert(1)", nullptr},
        ResolveCase{"data:text/html,hi", nullptr}, ResolveCase{"file:///etc/passwd", nullptr},
        ResolveCase{"velmorane://other/index.html", nullptr},
        ResolveCase{"\\\\evil.example\\x", nullptr}),
    test::namedBy([](const ResolveCase& c) { return c.url; }));

}  // namespace
}  // namespace velmorane
