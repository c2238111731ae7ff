#include "lib/shell_ops.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "case_name.hpp"
#include "op_call.hpp"

namespace velmorane {
namespace {

class FakeWindow : public NativeWindow {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  std::string pageUrl() const override { return test::kOurPage; }
  void show() override { log.push_back("show"); }
  void hide() override { log.push_back("hide"); }
  void close() override { log.push_back("close"); }
  void minimize() override { log.push_back("minimize"); }
  void unminimize() override { log.push_back("unminimize"); }
  void setFocus() override { log.push_back("set_focus"); }
  void setAlwaysOnTop(bool onTop) override { log.push_back(onTop ? "on top" : "not on top"); }
  void setAlwaysOnBottom(bool onBottom) override {
    log.push_back(onBottom ? "on bottom" : "not on bottom");
  }
  void setPosition(Point p) override {
    log.push_back("position " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void setSize(Size s) override {
    log.push_back("size " + std::to_string(s.width) + "x" + std::to_string(s.height));
  }
  void startDragging() override { log.push_back("drag"); }
  double scaleFactor() const override { return 1.5; }
  Point outerPosition() const override { return {60, 60}; }
  Size innerSize() const override { return {330, 129}; }
  Size outerSize() const override { return {330, 129}; }
  std::optional<MonitorInfo> currentMonitor() const override { return monitor; }
  bool isVisible() const override { return true; }
  void runScript(const std::string&) override {}
  void setShape(const WindowShape& s) override { shapes.push_back(s); }

  std::vector<std::string> log;
  std::vector<WindowShape> shapes;
  std::optional<MonitorInfo> monitor;

 private:
  std::string label_;
};

class FakeShell : public Shell {
 public:
  NativeWindow* findWindow(std::string_view label) override {
    for (auto& w : windows) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }
  std::vector<std::string> windowLabels() const override {
    std::vector<std::string> labels;
    for (const auto& w : windows) labels.push_back(w->label());
    return labels;
  }
  std::optional<std::string> createWindow(const WindowOptions& options) override {
    if (failure) return failure;
    created.push_back(options);
    windows.push_back(std::make_unique<FakeWindow>(options.label));
    return std::nullopt;
  }

  std::vector<std::unique_ptr<FakeWindow>> windows;
  std::vector<WindowOptions> created;
  std::optional<std::string> failure;
};

class ShellOps : public ::testing::Test {
 protected:
  ShellOps() {
    shell_.windows.push_back(std::make_unique<FakeWindow>("main"));
    addWindowOps(dispatcher_, shell_);
    addWebviewOps(dispatcher_, shell_);
    addAppOps(dispatcher_, {"Velmorane", "1.0.1", "com.velmorane.widget", "widget"});
  }

  // Answer value, or {"error": text}.
  Json call(const std::string& op, const Json& args, const std::string& caller = "main") {
    auto answer = test::callOp(dispatcher_, op, args, caller);
    if (!answer->settled) return "unanswered";
    return answer->ok ? answer->payload : Json{{"error", answer->payload}};
  }

  FakeWindow& main() { return *shell_.windows[0]; }

  Dispatcher dispatcher_;
  FakeShell shell_;
};

TEST_F(ShellOps, ASizeIsBoundedByTheMonitorsWorkArea) {
  MonitorInfo monitor;
  monitor.scaleFactor = 1.5;
  monitor.size = {1920, 1080};
  monitor.workAreaSize = {1920, 1040};  // 1280 × 693⅓ logical
  struct Case {
    int width, height;
    const char* logged;
  };
  for (const Case& c : {Case{16384, 16384, "size 1280x693"}, Case{1280, 40, "size 1280x40"},
                        Case{330, 900, "size 330x693"}, Case{220, 86, "size 220x86"}}) {
    main().log.clear();
    main().monitor = monitor;
    EXPECT_EQ(call("window.set_size", {{"width", c.width}, {"height", c.height}}), nullptr);
    EXPECT_EQ(main().log, std::vector<std::string>{c.logged}) << c.width << "x" << c.height;
  }
  // A monitor the platform cannot name leaves the request as it is.
  main().log.clear();
  main().monitor.reset();
  call("window.set_size", {{"width", 4000}, {"height", 3000}});
  EXPECT_EQ(main().log, std::vector<std::string>{"size 4000x3000"});
}

TEST_F(ShellOps, WindowOperationsActOnTheNamedWindowOrTheCaller) {
  shell_.windows.push_back(std::make_unique<FakeWindow>("settings"));
  call("window.set_focus", {{"label", "settings"}});
  call("window.hide", Json::object());
  call("window.set_size", {{"label", "main"}, {"width", 330}, {"height", 40}});
  call("window.set_position", {{"label", "main"}, {"x", 40.4}, {"y", -252.5}});
  call("window.start_dragging", {{"label", "main"}});
  call("window.set_always_on_top", {{"label", "main"}, {"alwaysOnTop", false}});
  call("window.set_always_on_bottom", {{"label", "main"}, {"alwaysOnBottom", true}});
  EXPECT_EQ(shell_.windows[1]->log, std::vector<std::string>{"set_focus"});
  EXPECT_EQ(main().log, (std::vector<std::string>{"hide", "size 330x40", "position 40,-253", "drag",
                                                  "not on top", "on bottom"}));
  EXPECT_EQ(call("window.show", {{"label", "tasks"}}),
            (Json{{"error", "window not found: tasks"}}));
}

TEST_F(ShellOps, AShapeReachesOnlyTheCallersWindowAndBadOnesNone) {
  shell_.windows.push_back(std::make_unique<FakeWindow>("settings"));
  const Json card = {
      {"viewport", {{"width", 220}, {"height", 86}}},
      {"rects", {{{"x", 0}, {"y", 0}, {"width", 220}, {"height", 86}, {"radius", 12}}}}};
  Json aimed = card;
  aimed["label"] = "main";  // not honoured: a page shapes its own window
  EXPECT_EQ(call("window.set_shape", aimed, "settings"), nullptr);
  EXPECT_TRUE(main().shapes.empty());
  ASSERT_EQ(shell_.windows[1]->shapes.size(), 1u);
  EXPECT_EQ(shell_.windows[1]->shapes[0].rects.size(), 1u);

  Json broken = card;
  broken["rects"][0]["radius"] = nullptr;  // NaN as JSON.stringify sends it
  EXPECT_EQ(
      call("window.set_shape", broken),
      (Json{{"error",
             "invalid args `rects.radius` for command `window.set_shape`: expected a number"}}));
  EXPECT_TRUE(main().shapes.empty());
}

// A window manager that applies moves late: the answer waits for it.
class LateWindow : public FakeWindow {
 public:
  using FakeWindow::FakeWindow;
  void requestPosition(Point p, std::function<void()> done) override {
    setPosition(p);
    pending.push_back(std::move(done));
  }
  void requestSize(Size s, std::function<void()> done) override {
    setSize(s);
    pending.push_back(std::move(done));
  }
  std::vector<std::function<void()>> pending;
};

TEST_F(ShellOps, MovesAndResizesAnswerOnceTheWindowHasApplied) {
  auto late = std::make_unique<LateWindow>("late");
  LateWindow& window = *late;
  shell_.windows.push_back(std::move(late));
  for (const auto& [op, args] : {std::pair{"window.set_position", Json{{"x", 5}, {"y", 6}}},
                                 std::pair{"window.set_size", Json{{"width", 7}, {"height", 8}}}}) {
    int answers = 0;
    dispatcher_.call(op, {"late", "velmorane://localhost/index.html"}, args,
                     Reply([&](bool ok, const Json&) { answers += ok ? 1 : 100; }));
    EXPECT_EQ(answers, 0) << op << " answered before the window had it";
    ASSERT_EQ(window.pending.size(), 1u);
    window.pending.front()();
    window.pending.clear();
    EXPECT_EQ(answers, 1) << op;
  }
  EXPECT_EQ(window.log, (std::vector<std::string>{"position 5,6", "size 7x8"}));
}

TEST_F(ShellOps, QueriesAnswerInPhysicalPixels) {
  main().monitor = MonitorInfo{"Xvfb", 1.5, {0, 0}, {1920, 1080}, {0, 40}, {1920, 1040}};
  EXPECT_EQ(call("window.scale_factor", {{"label", "main"}}), 1.5);
  EXPECT_EQ(call("window.outer_position", {{"label", "main"}}), (Json{{"x", 60}, {"y", 60}}));
  EXPECT_EQ(call("window.inner_size", {{"label", "main"}}),
            (Json{{"width", 330}, {"height", 129}}));
  EXPECT_EQ(call("window.current_monitor", {{"label", "main"}}),
            Json::parse(R"({"name":"Xvfb","scaleFactor":1.5,"position":{"x":0,"y":0},
              "size":{"width":1920,"height":1080},
              "workArea":{"position":{"x":0,"y":40},"size":{"width":1920,"height":1040}}})"));
  main().monitor.reset();
  EXPECT_EQ(call("window.current_monitor", {{"label", "main"}}), nullptr);
  EXPECT_EQ(call("window.is_visible", {{"label", "main"}}), true);
  EXPECT_EQ(call("window.get_all_windows", Json::object()), Json::array({"main"}));
}

struct BadArgs {
  const char* op;
  const char* args;
};

class WrongArguments : public ShellOps, public ::testing::WithParamInterface<BadArgs> {};

TEST_P(WrongArguments, AreRefusedBeforeTheWindowIsTouched) {
  Json answer = call(GetParam().op, Json::parse(GetParam().args));
  ASSERT_TRUE(answer.contains("error")) << answer;
  EXPECT_EQ(answer["error"].get<std::string>().rfind("invalid args `", 0), 0u) << answer;
  EXPECT_TRUE(main().log.empty());
  EXPECT_TRUE(shell_.created.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WrongArguments,
    ::testing::Values(BadArgs{"window.set_size", R"({"width":"220","height":86})"},
                      BadArgs{"window.set_size", R"({"width":0,"height":86})"},
                      BadArgs{"window.set_size", R"({"width":220})"},
                      BadArgs{"window.set_size", R"({"width":1e300,"height":86})"},
                      BadArgs{"window.set_position", R"({"x":null,"y":0})"},
                      BadArgs{"window.set_position", R"({"x":1e12,"y":0})"},
                      BadArgs{"window.set_always_on_top", R"({"alwaysOnTop":"yes"})"},
                      BadArgs{"window.set_always_on_bottom", R"({"alwaysOnBottom":1})"},
                      BadArgs{"window.set_always_on_bottom", R"({"alwaysOnTop":true})"},
                      BadArgs{"window.show", R"({"label":5})"},
                      BadArgs{"webview.create_webview_window", R"({"url":"index.html"})"},
                      BadArgs{"webview.create_webview_window",
                              R"({"label":"tasks","url":"https://example.com/"})"},
                      BadArgs{"webview.create_webview_window",
                              R"j({"label":"tasks","url":"javascript:alert(1)"})j"},
                      BadArgs{"webview.create_webview_window",
                              R"({"label":"a b","url":"index.html"})"},
                      BadArgs{"webview.create_webview_window",
                              R"({"label":"tasks","url":"index.html","width":"500"})"},
                      BadArgs{"webview.create_webview_window",
                              R"({"label":"tasks","url":"index.html","resizable":1})"}),
    test::namedBy([](const BadArgs& c) { return std::string(c.op) + " " + c.args; }));

TEST_F(ShellOps, CreatesSecondaryWindowsWithTheirOptions) {
  Json answer = call("webview.create_webview_window",
                     Json::parse(R"({"label":"tasks","url":"index.html?window=tasks",
                       "title":"Velmorane Tasks","width":500,"height":620,"minWidth":420,
                       "minHeight":460,"resizable":true,"decorations":true,"transparent":false,
                       "alwaysOnTop":false,"skipTaskbar":false,"center":true,"focus":true,
                       "unknownOption":1})"));
  EXPECT_EQ(answer, nullptr);
  ASSERT_EQ(shell_.created.size(), 1u);
  const WindowOptions& o = shell_.created[0];
  EXPECT_EQ(o.url, "velmorane://localhost/index.html?window=tasks");
  EXPECT_EQ(o.title, "Velmorane Tasks");
  EXPECT_EQ(o.width, 500);
  EXPECT_EQ(o.minHeight, 460);
  EXPECT_TRUE(o.resizable && o.decorations && o.center && o.focus);
  EXPECT_FALSE(o.transparent || o.alwaysOnTop || o.skipTaskbar);
  EXPECT_FALSE(o.x.has_value());

  shell_.failure = "no display";
  EXPECT_EQ(call("webview.create_webview_window", {{"label", "settings"}, {"url", "index.html"}}),
            (Json{{"error", "no display"}}));
}

TEST_F(ShellOps, ANewWindowIsBoundedByTheCallersWorkArea) {
  MonitorInfo monitor;
  monitor.scaleFactor = 1.5;
  monitor.workAreaSize = {1920, 1040};  // 1280 × 693⅓ logical
  main().monitor = monitor;
  call("webview.create_webview_window",
       Json::parse(R"({"label":"tasks","url":"index.html?window=tasks","width":16384,
         "height":16384,"minWidth":420,"minHeight":9000})"));
  ASSERT_EQ(shell_.created.size(), 1u);
  const WindowOptions& o = shell_.created[0];
  EXPECT_EQ(std::pair(o.width, o.height), std::pair(1280, 693));
  EXPECT_EQ(std::pair(o.minWidth, o.minHeight), std::pair(std::optional(420), std::optional(693)));
}

TEST_F(ShellOps, AppIdentity) {
  EXPECT_EQ(call("app.version", Json::object()), "1.0.1");
  EXPECT_EQ(call("app.identifier", Json::object()), "com.velmorane.widget");
}

}  // namespace
}  // namespace velmorane
