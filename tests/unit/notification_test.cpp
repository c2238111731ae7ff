#include "lib/notification.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "case_name.hpp"
#include "op_call.hpp"

namespace velmorane {
namespace {

using test::Answer;

class NotificationOp : public testing::Test {
 protected:
  NotificationOp() {
    addNotificationOps(
        dispatcher_,
        [this](const NoticeRequest& notice, NoticeAnswer answered) {
          shown_.emplace_back(notice.title, notice.body);
          tags_.push_back(notice.tag);
          if (holdAnswers_) {
            held_.push_back(std::move(answered));
          } else {
            answered(showable_);
          }
        },
        [this] { return now_; });
  }

  Answer call(const Json& args) { return *test::callOp(dispatcher_, "notification.show", args); }

  Dispatcher dispatcher_;
  std::vector<std::pair<std::string, std::string>> shown_;
  std::vector<std::string> tags_;
  bool showable_ = true;
  // The desktop answers later (a service being started).
  bool holdAnswers_ = false;
  std::vector<NoticeAnswer> held_;
  std::chrono::steady_clock::time_point now_{};
};

TEST_F(NotificationOp, AnswersOnlyOnceTheDesktopHasSaid) {
  holdAnswers_ = true;
  auto pending = test::callOp(dispatcher_, "notification.show", {{"title", "t"}, {"body", ""}});
  EXPECT_FALSE(pending->settled);
  ASSERT_EQ(held_.size(), 1u);
  held_[0](false);
  EXPECT_TRUE(pending->settled);
  EXPECT_EQ(pending->payload, Json(false));
  // A desktop that never answers: the call still settles, and not as shown.
  auto dropped = test::callOp(dispatcher_, "notification.show", {{"title", "t"}, {"body", ""}});
  held_.clear();
  EXPECT_TRUE(dropped->settled);
  EXPECT_FALSE(dropped->ok);
}

TEST_F(NotificationOp, CarriesTheTagTheClickBringsBack) {
  EXPECT_TRUE(call({{"title", "t"}, {"body", ""}, {"tag", "overdue"}}).ok);
  EXPECT_TRUE(call({{"title", "t"}, {"body", ""}}).ok);
  EXPECT_EQ(tags_, (std::vector<std::string>{"overdue", ""}));
}

TEST_F(NotificationOp, AFloodIsCutAtTheRateLimit) {
  for (int i = 0; i < kMaxNoticesPerMinute; ++i) {
    EXPECT_TRUE(call({{"title", "t"}, {"body", ""}}).ok) << i;
  }
  const Answer refused = call({{"title", "t"}, {"body", ""}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(shown_.size(), static_cast<std::size_t>(kMaxNoticesPerMinute));
  now_ += std::chrono::seconds(61);
  EXPECT_TRUE(call({{"title", "t"}, {"body", ""}}).ok);
}

TEST_F(NotificationOp, ShowsAndSaysWhetherTheDesktopDid) {
  Answer answer = call({{"title", "2 tasks due today"}, {"body", "Pay rent\nCall home"}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.payload, Json(true));
  showable_ = false;
  answer = call({{"title", "1 task overdue"}, {"body", ""}});
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.payload, Json(false));
  EXPECT_EQ(shown_, (std::vector<std::pair<std::string, std::string>>{
                        {"2 tasks due today", "Pay rent\nCall home"}, {"1 task overdue", ""}}));
}

struct Refused {
  const char* name;
  Json args;
  const char* reason;
};

class NotificationRefused : public NotificationOp, public testing::WithParamInterface<Refused> {};

TEST_P(NotificationRefused, AnswersAnErrorAndShowsNothing) {
  const Answer answer = call(GetParam().args);
  EXPECT_TRUE(answer.settled);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.payload.get<std::string>().find(GetParam().reason), std::string::npos)
      << answer.payload;
  EXPECT_TRUE(shown_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NotificationRefused,
    testing::Values(
        Refused{"NoTitle", {{"body", "x"}}, "`title`"},
        Refused{"TitleNotText", {{"title", 3}, {"body", "x"}}, "`title`"},
        Refused{"EmptyTitle", {{"title", ""}, {"body", "x"}}, "empty"},
        Refused{"LongTitle", {{"title", std::string(64, 'a')}, {"body", ""}}, "longer than 63"},
        // 32 characters outside the BMP are 64 UTF-16 code units.
        Refused{"LongTitleOfPairs",
                {{"title",
                  [] {
                    std::string s;
                    for (int i = 0; i < 32; ++i) s += "\xF0\x9F\x98\x80";
                    return s;
                  }()},
                 {"body", ""}},
                "longer than 63"},
        Refused{"LongBody", {{"title", "t"}, {"body", std::string(256, 'b')}}, "longer than 255"},
        Refused{"LineBreakInTitle", {{"title", "a\nb"}, {"body", ""}}, "control character"},
        Refused{"TabInBody", {{"title", "t"}, {"body", "a\tb"}}, "control character"},
        Refused{"DeleteInBody", {{"title", "t"}, {"body", "a\x7f"}}, "control character"},
        Refused{"TagNotPlain", {{"title", "t"}, {"body", ""}, {"tag", "a b"}}, "`tag`"},
        Refused{"TagNotText", {{"title", "t"}, {"body", ""}, {"tag", 3}}, "`tag`"}),
    test::namedBy([](const Refused& r) { return std::string(r.name); }));

TEST(Utf16Length, CountsCodeUnits) {
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("\xE0\xA4\x95\xE0\xA4\xBE"), 2u);  // का
  EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);          // one emoji, a surrogate pair
  // At the bounds: 63 and 255 units pass.
  EXPECT_EQ(refusedNoticeText("title", std::string(63, 'a')), std::nullopt);
  EXPECT_EQ(refusedNoticeText("body", std::string(255, 'a')), std::nullopt);
}

}  // namespace
}  // namespace velmorane
