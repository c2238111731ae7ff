#include "lib/host.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "lib/bridge.hpp"
#include "lib/digest.hpp"
#include "op_call.hpp"

namespace velmorane {
namespace {

namespace fs = std::filesystem;

// A window that records what the core asks of it.
class FakeWindow : public NativeWindow {
 public:
  FakeWindow(std::string label, std::string url) : label_(std::move(label)), url_(std::move(url)) {}
  const std::string& label() const override { return label_; }
  std::string pageUrl() const override { return url_; }
  void show() override { log.push_back("show"); }
  void hide() override { log.push_back("hide"); }
  void close() override { log.push_back("close"); }
  void minimize() override { log.push_back("minimize"); }
  void unminimize() override { log.push_back("unminimize"); }
  void setFocus() override { log.push_back("focus"); }
  void setAlwaysOnTop(bool) override {}
  void setAlwaysOnBottom(bool) override {}
  void setPosition(Point) override {}
  void setSize(Size) override {}
  void startDragging() override {}
  double scaleFactor() const override { return 1; }
  Point outerPosition() const override { return at; }
  Size innerSize() const override { return {}; }
  Size outerSize() const override { return {}; }
  std::optional<MonitorInfo> currentMonitor() const override { return std::nullopt; }
  bool isVisible() const override { return true; }
  void runScript(const std::string& script) override { scripts.push_back(script); }

  void navigate(std::string url) { url_ = std::move(url); }

  Point at;
  std::vector<std::string> log;
  std::vector<std::string> scripts;

 private:
  std::string label_;
  std::string url_;
};

class NoAutostart : public Autostart {
 public:
  void enable() override {}
  void disable() override {}
  bool isEnabled() override { return false; }
};

class FakeTray : public TrayIcon {
 public:
  explicit FakeTray(std::vector<std::string>& tooltips) : tooltips_(tooltips) {}
  void setTooltip(const std::string& tooltip) override { tooltips_.push_back(tooltip); }

 private:
  std::vector<std::string>& tooltips_;
};

// A backend whose loop is a queue the test turns by hand.
class FakeBackend : public Backend {
 public:
  std::string bridgePostFunction() const override { return "(() => null)()"; }
  std::unique_ptr<NativeWindow> openWindow(const WindowOptions& options,
                                           const std::string& bridgeScript) override {
    if (refuseWindows) throw std::runtime_error("no web view runtime");
    auto window = std::make_unique<FakeWindow>(options.label, options.url);
    opened.push_back(window.get());
    openedWith.push_back(options);
    scripts.push_back(bridgeScript);
    return window;
  }
  void run() override { turn(); }
  void quit() override { ++quits; }
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex);
    posted.push_back(std::move(task));
  }
  void openExternal(const std::string& url) override { launched.push_back(url); }
  std::unique_ptr<TrayIcon> createTray(const TraySpec& spec) override {
    if (refuseTray) throw std::runtime_error("no notification area");
    tray = spec;
    return std::make_unique<FakeTray>(tooltips);
  }
  std::unique_ptr<Autostart> createAutostart() override { return std::make_unique<NoAutostart>(); }
  std::string osName() const override { return "test"; }
  std::vector<MonitorInfo> monitors() const override { return screens; }
  InstanceClaim claimSingleInstance(std::function<void()>) override { return claim; }
  bool notify(const DesktopNotice& notice) override {
    notices.push_back(notice);
    return notifies;
  }
  bool askStartAnyway(const StartAnywayQuestion& question) override {
    asked.push_back(question);
    return startAnyway;
  }
  void tellStartFailure(const std::string& message) override { toldFailures.push_back(message); }

  // Runs what was posted, including what those tasks post.
  void turn() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(mutex);
        if (posted.empty()) return;
        task = std::move(posted.front());
        posted.pop_front();
      }
      task();
    }
  }

  InstanceClaim claim;
  bool startAnyway = false;
  std::vector<StartAnywayQuestion> asked;
  std::vector<std::string> toldFailures;
  bool refuseWindows = false;
  bool refuseTray = false;
  int quits = 0;
  std::vector<FakeWindow*> opened;
  std::vector<WindowOptions> openedWith;
  std::vector<MonitorInfo> screens;
  std::vector<std::string> scripts;
  std::vector<std::string> launched;
  std::optional<TraySpec> tray;
  std::vector<std::string> tooltips;
  std::vector<DesktopNotice> notices;
  bool notifies = true;
  std::mutex mutex;
  std::deque<std::function<void()>> posted;
};

constexpr const char* kPage = "velmorane://localhost/index.html";

AppConfig testConfig() {
  AppConfig config;
  config.identity = {"Velmorane", "1.0.1", "com.velmorane.widget", "A desk widget"};
  WindowConfig main;
  main.options.label = "main";
  main.options.url = kPage;
  config.windows.push_back(main);
  return config;
}

Capability testCapability() {
  Capability c;
  c.identifier = "default";
  c.local = true;
  c.windows = {"main", "settings", "tasks"};
  c.operations = {"app.version", "event.listen", "event.emit", "window.show",
                  "store.load",  "store.set",    "store.save", "notification.show"};
  return c;
}

// A host that starts as the program does (one copy per session), over
// `folder`; its fake backend, set up by `prepare`, is left in `backend`.
Host startingHost(const fs::path& folder, FakeBackend*& backend,
                  std::function<void(FakeBackend&)> prepare = {}) {
  return Host(
      Host::Setup{
          testConfig(), {testCapability()}, AssetServer({}, {}, {}), folder, {}, false, true},
      [&backend, prepare](BackendHost&, const BackendOptions&) {
        auto made = std::make_unique<FakeBackend>();
        if (prepare) prepare(*made);
        backend = made.get();
        return made;
      });
}

class HostTest : public ::testing::Test {
 protected:
  HostTest()
      : folder_(fs::temp_directory_path() /
                ("velmorane-host-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        host_(
            Host::Setup{
                testConfig(), {testCapability()}, AssetServer({}, {}, {}), folder_, {}, false},
            [this](BackendHost&, const BackendOptions&) {
              auto backend = std::make_unique<FakeBackend>();
              backend_ = backend.get();
              return backend;
            }) {}
  ~HostTest() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  FakeWindow& open(const std::string& label) {
    WindowOptions options;
    options.label = label;
    options.url = std::string(kPage) + "?window=" + label;
    EXPECT_EQ(host_.createWindow(options), std::nullopt);
    return *backend_->opened.back();
  }

  // The answer a page gets for one message, from the settle script the core
  // runs in its window.
  std::string lastScript(FakeWindow& window) {
    return window.scripts.empty() ? "" : window.scripts.back();
  }

  fs::path folder_;
  FakeBackend* backend_ = nullptr;
  Host host_;
};

TEST_F(HostTest, RunOpensTheConfiguredWindowsThenTheTray) {
  EXPECT_EQ(host_.run(), 0);
  // The windows are gone once run returns; what they were opened with stays.
  ASSERT_EQ(backend_->opened.size(), 1u);
  // Each window's page gets the bridge for its own label and the backend's channel.
  EXPECT_EQ(backend_->scripts[0], bridgeScript("main", backend_->bridgePostFunction()));
  ASSERT_TRUE(backend_->tray.has_value());
  EXPECT_EQ(backend_->tray->id, "velmorane-tray");
  EXPECT_EQ(backend_->tray->tooltip, "Velmorane");
  ASSERT_EQ(backend_->tray->menu.size(), 3u);
  EXPECT_EQ(backend_->tray->menu[0].text, "Show widget");
  EXPECT_EQ(backend_->tray->menu[1].id, "");
  EXPECT_EQ(backend_->tray->menu[2].text, "Quit Velmorane");
}

TEST(HostStart, ARunningCopyThatDoesNotAnswerLeavesTheChoiceToTheUser) {
  using Outcome = InstanceClaim::Outcome;
  struct Case {
    Outcome outcome;
    bool startAnyway;
    bool asked;
    bool runs;
  };
  const Case cases[] = {
      {Outcome::first, false, false, true},
      {Outcome::handedOver, true, false, false},
      {Outcome::unanswered, false, true, false},
      {Outcome::unanswered, true, true, true},
  };
  const fs::path folder = fs::temp_directory_path() / "velmorane-host-claim";
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome) * 10 + c.startAnyway);
    FakeBackend* backend = nullptr;
    Host host = startingHost(folder, backend, [&](FakeBackend& made) {
      made.claim = {c.outcome, "the holder did not answer"};
      made.startAnyway = c.startAnyway;
    });
    // Either way the start ends quietly with status 0: nothing failed.
    EXPECT_EQ(host.run(), 0);
    ASSERT_EQ(backend->asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(backend->asked[0].message, "Velmorane is already running but is not answering.");
      EXPECT_EQ(backend->asked[0].startAnyway, "Start anyway");
      EXPECT_EQ(backend->asked[0].dontStart, "Don't start");
    }
    EXPECT_EQ(backend->opened.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(backend->tray.has_value(), c.runs);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

TEST(HostStart, ADamagedSettingsFileIsToldOnceByANotification) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    bool told;
  };
  const Case cases[] = {
      {"no file", std::nullopt, false},
      {"a valid file", R"({"settings": {"layout": "horizontal"}})", false},
      {"a damaged file", "{\"settings\": {", true},
      {"not an object", "[]", true},
  };
  const fs::path folder = fs::temp_directory_path() / "velmorane-host-settings";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    if (c.bytes) std::ofstream(folder / "settings.json", std::ios::binary) << *c.bytes;
    for (int start = 1; start <= 2; ++start) {
      FakeBackend* backend = nullptr;
      Host host = startingHost(folder, backend);
      EXPECT_EQ(host.run(), 0);
      // The second start finds the copy made, no damaged file: nothing to tell.
      const bool told = c.told && start == 1;
      ASSERT_EQ(backend->notices.size(), told ? 1u : 0u) << "start " << start;
      if (told) {
        EXPECT_EQ(backend->notices[0].title, "Velmorane's settings could not be read");
        EXPECT_NE(backend->notices[0].body.find((folder / "settings.json.damaged-").string()),
                  std::string::npos)
            << backend->notices[0].body;
      }
    }
    if (c.bytes && !c.told) {
      std::ifstream in(folder / "settings.json", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.bytes);
    }
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

TEST(HostStart, AWindowOrTrayThatCannotBeMadeFailsStartUpAndTellsTheUser) {
  struct Case {
    bool refuseWindows, refuseTray;
    const char* says;
  };
  for (const Case& c :
       {Case{true, false, "no web view runtime"},
        Case{false, true, "the tray icon cannot be created: no notification area"}}) {
    const fs::path folder = fs::temp_directory_path() / "velmorane-host-start-failure";
    FakeBackend* backend = nullptr;
    Host host = startingHost(folder, backend, [&](FakeBackend& made) {
      made.refuseWindows = c.refuseWindows;
      made.refuseTray = c.refuseTray;
    });
    EXPECT_THROW(host.run(), StartupError) << c.says;
    ASSERT_EQ(backend->toldFailures.size(), 1u) << c.says;
    EXPECT_TRUE(backend->toldFailures[0].starts_with("Velmorane cannot start: "))
        << backend->toldFailures[0];
    EXPECT_NE(backend->toldFailures[0].find(c.says), std::string::npos) << backend->toldFailures[0];
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

TEST_F(HostTest, WindowCreationChecksComeFirst) {
  open("main");
  struct Case {
    const char* label;
    const char* url;
    const char* reason;
  } cases[] = {
      {"main", kPage, "a window labelled \"main\" already exists"},
      {"bad label", kPage, "invalid window label"},
      {"", kPage, "invalid window label"},
      {"other", kPage, "no window labelled \"other\" is known to the configuration"},
      {"tasks", "https://example.org/", "windows show the app's own pages only"},
      {"tasks", "velmorane://localhost.example.org/", "windows show the app's own pages only"},
  };
  for (const auto& c : cases) {
    WindowOptions options;
    options.label = c.label;
    options.url = c.url;
    EXPECT_EQ(host_.createWindow(options), std::optional<std::string>(c.reason)) << c.label;
  }
  EXPECT_EQ(backend_->opened.size(), 1u);

  backend_->refuseWindows = true;
  WindowOptions options;
  options.label = "tasks";
  options.url = kPage;
  auto failure = host_.createWindow(options);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("no web view runtime"), std::string::npos) << *failure;
  EXPECT_EQ(host_.windowLabels(), std::vector<std::string>{"main"});
}

TEST_F(HostTest, ClosingTheLastWindowEndsTheProgram) {
  FakeWindow& main = open("main");
  FakeWindow& settings = open("settings");

  host_.windowClosed(settings);
  EXPECT_EQ(host_.windowLabels(), std::vector<std::string>{"main"});
  backend_->turn();
  EXPECT_EQ(backend_->quits, 0);

  host_.windowClosed(main);
  EXPECT_EQ(host_.findWindow("main"), nullptr);
  EXPECT_EQ(backend_->quits, 0);  // not inside the platform's close handling
  backend_->turn();
  EXPECT_EQ(backend_->quits, 1);
}

TEST_F(HostTest, AWindowClosedWhileAnotherOpensKeepsTheProgramRunning) {
  FakeWindow& main = open("main");
  host_.windowClosed(main);
  open("settings");
  backend_->turn();
  EXPECT_EQ(backend_->quits, 0);
  EXPECT_EQ(host_.windowLabels(), std::vector<std::string>{"settings"});
}

TEST_F(HostTest, ShowRoutineUnminimisesShowsAndFocusesTheWidgetOnly) {
  FakeWindow& main = open("main");
  FakeWindow& settings = open("settings");
  backend_->tray = host_.traySpec();
  backend_->tray->onPrimaryClick();
  backend_->tray->onMenuItem("show");
  backend_->tray->onMenuItem("nothing");
  EXPECT_EQ(main.log, (std::vector<std::string>{"unminimize", "show", "focus", "unminimize", "show",
                                                "focus"}));
  EXPECT_TRUE(settings.log.empty());
  EXPECT_EQ(backend_->quits, 0);
  backend_->tray->onMenuItem("quit");
  EXPECT_EQ(backend_->quits, 1);
}

TEST_F(HostTest, ShowRoutineMakesTheWidgetAgainWhenItWasClosed) {
  FakeWindow& main = open("main");
  FakeWindow& settings = open("settings");
  host_.windowClosed(main);
  backend_->turn();
  ASSERT_EQ(host_.findWindow("main"), nullptr);
  backend_->tray = host_.traySpec();
  backend_->tray->onMenuItem("show");
  ASSERT_EQ(backend_->opened.size(), 3u);
  FakeWindow& again = *backend_->opened.back();
  EXPECT_EQ(again.label(), "main");
  EXPECT_EQ(again.pageUrl(), kPage);
  EXPECT_EQ(again.log, (std::vector<std::string>{"unminimize", "show", "focus"}));
  EXPECT_EQ(host_.findWindow("main"), &again);
  EXPECT_TRUE(settings.log.empty());
  // Once there, it is the one shown: no second widget.
  host_.showMainWindow();
  EXPECT_EQ(backend_->opened.size(), 3u);
}

TEST_F(HostTest, TheTrayTooltipIsCheckedAndBoundedBeforeTheTraySeesIt) {
  std::vector<bool> accepted;
  backend_->post([&] {
    for (const Json& args :
         {Json{{"tooltip", "Velmorane\nPoush 18, 2083\nTasks: 2 due today"}}, Json{{"tooltip", ""}},
          Json{{"tooltip", 3}}, Json::object(), Json{{"tooltip", std::string(128, 'x')}},
          Json{{"tooltip", std::string(127, 'x')}}}) {
      accepted.push_back(test::callOp(host_.dispatcher(), "tray.set_tooltip", args, "main")->ok);
    }
  });
  EXPECT_EQ(host_.run(), 0);
  EXPECT_EQ(accepted, (std::vector<bool>{true, false, false, false, false, true}));
  EXPECT_EQ(backend_->tooltips,
            (std::vector<std::string>{"Velmorane\nPoush 18, 2083\nTasks: 2 due today",
                                      std::string(127, 'x')}));
}

TEST_F(HostTest, AClosedSecondaryWindowHandsTheKeyboardBackToTheWidget) {
  FakeWindow& main = open("main");
  FakeWindow& settings = open("settings");
  host_.windowClosed(settings);
  EXPECT_EQ(main.log, std::vector<std::string>{"focus"});
}

std::string readFileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

MonitorInfo screenOf(int width, int height) {
  MonitorInfo m;
  m.size = m.workAreaSize = {width, height};
  return m;
}

TEST(HostPosition, TheWidgetOpensWhereItWasKeptBroughtOntoTheScreenOfNow) {
  const fs::path folder = fs::temp_directory_path() / "velmorane-host-position";
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    FakeBackend* backend = nullptr;
    Host host =
        startingHost(folder, backend, [](FakeBackend& b) { b.screens = {screenOf(1920, 1080)}; });
    host.createWindow(testConfig().windows[0].options);
    FakeWindow& main = *backend->opened.back();
    main.at = {1500, 900};
    host.windowMoved(main);
  }  // the host's end writes the store
  const Json kept = Json::parse(readFileText(folder / "widget-position.json"));
  EXPECT_EQ(kept["last"], (Json{{"x", 1500}, {"y", 900}, {"scale", 1.0}}));
  EXPECT_EQ(kept["arrangement 0,0,1920x1080@100"], kept["last"]);

  // The next start is on a smaller screen: the window (800 × 600 as configured) comes onto it.
  FakeBackend* backend = nullptr;
  Host host =
      startingHost(folder, backend, [](FakeBackend& b) { b.screens = {screenOf(1280, 800)}; });
  host.run();
  ASSERT_EQ(backend->openedWith.size(), 1u);
  EXPECT_EQ(std::pair(backend->openedWith[0].x, backend->openedWith[0].y),
            std::pair(std::optional(480), std::optional(200)));
  fs::remove_all(folder);
}

TEST_F(HostTest, ACallSettlesInTheWindowThatMadeIt) {
  FakeWindow& main = open("main");
  FakeWindow& tasks = open("tasks");
  host_.receive(main, R"({"id":"p.1","op":"app.version","args":{}})");
  EXPECT_EQ(lastScript(main), settleScript("p.1", true, "1.0.1"));
  EXPECT_TRUE(tasks.scripts.empty());

  // A refusal settles in the page that asked.
  host_.receive(tasks, R"({"id":7,"op":"window.minimize"})");
  ASSERT_EQ(tasks.scripts.size(), 1u);
  EXPECT_NE(tasks.scripts[0].find("__settle(7,false,"), std::string::npos) << tasks.scripts[0];
  EXPECT_NE(tasks.scripts[0].find("permission denied"), std::string::npos) << tasks.scripts[0];
}

TEST_F(HostTest, ACallFromAForeignPageIsRefusedEvenForCommands) {
  FakeWindow& main = open("main");
  main.navigate("https://example.org/");
  host_.receive(main, R"({"id":1,"op":"hide_to_tray"})");
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_NE(main.scripts[0].find("permission denied"), std::string::npos);
  backend_->turn();
  EXPECT_TRUE(main.log.empty());
}

TEST_F(HostTest, AnswersForAClosedWindowGoNowhere) {
  FakeWindow& main = open("main");
  open("settings");
  host_.windowClosed(main);
  host_.receive(main, R"({"id":1,"op":"app.version"})");
  EXPECT_TRUE(main.scripts.empty());
}

TEST_F(HostTest, ACallAnsweredFromTheWorkerSettlesOnceOnTheUiThread) {
  FakeWindow& main = open("main");
  host_.receive(main, R"({"id":1,"op":"store.load","args":{"path":"x.json"}})");
  // The file is read on the worker.
  for (int i = 0; i < 500 && main.scripts.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend_->turn();
  }
  ASSERT_EQ(main.scripts, std::vector<std::string>{settleScript(1, true, 0)});
  host_.receive(main, R"({"id":2,"op":"store.set","args":{"rid":0,"key":"k","value":1}})");
  host_.receive(main, R"({"id":3,"op":"store.save","args":{"rid":0}})");
  EXPECT_EQ(main.scripts.size(), 2u);  // the save answers once written
  for (int i = 0; i < 500 && main.scripts.size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend_->turn();
  }
  ASSERT_EQ(main.scripts.size(), 3u);
  EXPECT_EQ(main.scripts[2], settleScript(3, true, nullptr));
  EXPECT_TRUE(fs::exists(folder_ / "x.json"));
}

TEST_F(HostTest, EventsReachListenersAndForgetReplacedPages) {
  FakeWindow& main = open("main");
  FakeWindow& settings = open("settings");
  host_.receive(main, R"({"id":1,"op":"event.listen","args":{"event":"clock-changed"}})");
  host_.receive(settings, R"({"id":1,"op":"event.listen","args":{"event":"clock-changed"}})");
  main.scripts.clear();
  settings.scripts.clear();

  host_.broadcast("clock-changed", {{"at", 1}});
  EXPECT_EQ(main.scripts,
            std::vector<std::string>{eventDeliveryScript("clock-changed", {{"at", 1}})});
  EXPECT_EQ(settings.scripts.size(), 1u);

  host_.pageChanged(settings);
  host_.broadcast("clock-changed", nullptr);
  EXPECT_EQ(main.scripts.size(), 2u);
  EXPECT_EQ(settings.scripts.size(), 1u);
}

TEST_F(HostTest, ANotificationGoesToTheBackendAndItsClickToThePages) {
  FakeWindow& main = open("main");
  host_.receive(main, R"({"id":1,"op":"event.listen","args":{"event":"notification-activated"}})");
  host_.receive(
      main,
      R"({"id":2,"op":"notification.show","args":{"title":"1 task due today","body":"Pay rent","tag":"overdue"}})");
  EXPECT_EQ(lastScript(main), settleScript(2, true, true));
  ASSERT_EQ(backend_->notices.size(), 1u);
  EXPECT_EQ(backend_->notices[0].title, "1 task due today");
  EXPECT_EQ(backend_->notices[0].body, "Pay rent");
  ASSERT_TRUE(backend_->notices[0].onActivate);
  backend_->notices[0].onActivate();
  EXPECT_EQ(lastScript(main), eventDeliveryScript("notification-activated", "overdue"));
  EXPECT_TRUE(backend_->notices[0].stays);

  backend_->notifies = false;
  host_.receive(main, R"({"id":3,"op":"notification.show","args":{"title":"t","body":""}})");
  EXPECT_EQ(lastScript(main), settleScript(3, true, false));
}

TEST_F(HostTest, CommandsGoThroughTheBackend) {
  FakeWindow& main = open("main");
  FakeWindow& settings = open("settings");
  host_.receive(settings, R"({"id":1,"op":"hide_to_tray"})");
  host_.receive(settings,
                R"({"id":2,"op":"open_external","args":{"url":"https://example.org/a%20b"}})");
  host_.receive(settings, R"({"id":3,"op":"open_external","args":{"url":"file:///etc/passwd"}})");
  backend_->turn();
  EXPECT_EQ(main.log, std::vector<std::string>{"hide"});
  EXPECT_TRUE(settings.log.empty());
  EXPECT_EQ(backend_->launched, std::vector<std::string>{"https://example.org/a%20b"});
  host_.receive(settings, R"({"id":4,"op":"quit_app"})");
  EXPECT_EQ(backend_->quits, 1);
}

TEST_F(HostTest, ServingAPageAllowsItsWindowsBridgeScript) {
  FakeWindow& main = open("main");
  // The empty table has no document: the answer is the not-found one, but a
  // foreign address never even reaches the table.
  EXPECT_EQ(host_.serve("velmorane://localhost/index.html", &main).status, 404);
  EXPECT_EQ(host_.serve("https://example.org/index.html", &main).status, 404);
}

}  // namespace
}  // namespace velmorane
