#include "lib/events.hpp"

#include <gtest/gtest.h>

#include "op_call.hpp"

namespace velmorane {
namespace {

class RecordingSink : public EventSink {
 public:
  void deliver(const std::string& label, const std::string& event, const Json& payload) override {
    delivered.push_back(label + " " + event + " " + payload.dump());
  }
  std::vector<std::string> delivered;
};

class EventOps : public ::testing::Test {
 protected:
  EventOps() { addEventOps(dispatcher_, hub_, sink_); }

  Json call(const std::string& label, const std::string& op, const Json& args) {
    auto answer = test::callOp(dispatcher_, op, args, label);
    if (!answer->settled) return "unanswered";
    return answer->ok ? answer->payload : Json{{"error", answer->payload}};
  }

  Dispatcher dispatcher_;
  EventHub hub_;
  RecordingSink sink_;
};

TEST_F(EventOps, BroadcastReachesEveryListenerAndTheSenderInOrder) {
  call("main", "event.listen", {{"event", "settings-changed"}});
  call("settings", "event.listen", {{"event", "settings-changed"}});
  call("tasks", "event.listen", {{"event", "tasks-changed"}});
  call("tasks", "event.listen", {{"event", "settings-changed"}});
  call("settings", "event.emit", {{"event", "settings-changed"}, {"payload", {{"n", 1}}}});
  call("settings", "event.emit", {{"event", "settings-changed"}, {"payload", {{"n", 2}}}});
  call("main", "event.emit", {{"event", "tasks-changed"}});
  EXPECT_EQ(sink_.delivered, (std::vector<std::string>{
                                 R"(main settings-changed {"n":1})",
                                 R"(settings settings-changed {"n":1})",
                                 R"(tasks settings-changed {"n":1})",
                                 R"(main settings-changed {"n":2})",
                                 R"(settings settings-changed {"n":2})",
                                 R"(tasks settings-changed {"n":2})",
                                 "tasks tasks-changed null",
                             }));
}

TEST_F(EventOps, EmitToReachesOnlyThatWindow) {
  call("main", "event.listen", {{"event", "ping"}});
  call("tasks", "event.listen", {{"event", "ping"}});
  call("main", "event.emit_to", {{"label", "tasks"}, {"event", "ping"}, {"payload", 3}});
  call("main", "event.emit_to", {{"label", "settings"}, {"event", "ping"}, {"payload", 4}});
  EXPECT_EQ(sink_.delivered, std::vector<std::string>{"tasks ping 3"});
}

TEST_F(EventOps, UnlistenAndAPageThatGoesAwayStopDelivery) {
  call("main", "event.listen", {{"event", "ping"}});
  call("tasks", "event.listen", {{"event", "ping"}});
  call("settings", "event.listen", {{"event", "ping"}});
  call("main", "event.unlisten", {{"event", "ping"}});
  hub_.forget("tasks");
  call("settings", "event.emit", {{"event", "ping"}});
  EXPECT_EQ(sink_.delivered, std::vector<std::string>{"settings ping null"});
  // A reloaded page listens anew and is then last in line.
  call("tasks", "event.listen", {{"event", "ping"}});
  call("main", "event.listen", {{"event", "ping"}});
  EXPECT_EQ(hub_.listenersOf("ping"), (std::vector<std::string>{"settings", "tasks", "main"}));
}

TEST_F(EventOps, RefusesBadEventNames) {
  auto refused = [](const Json& answer) {
    return answer.contains("error") &&
           answer["error"].get<std::string>().rfind("invalid args `", 0) == 0;
  };
  for (const Json& args : {Json{{"event", ""}}, Json{{"event", "a b"}}, Json{{"event", 5}},
                           Json::object(), Json{{"event", std::string(129, 'a')}}}) {
    EXPECT_TRUE(refused(call("main", "event.emit", args))) << args;
    EXPECT_TRUE(refused(call("main", "event.listen", args))) << args;
  }
  EXPECT_TRUE(refused(call("main", "event.emit_to", {{"event", "ping"}})));
  EXPECT_TRUE(sink_.delivered.empty());
}

}  // namespace
}  // namespace velmorane
