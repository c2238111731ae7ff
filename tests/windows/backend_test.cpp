// The Windows backend's own parts, run under Wine with a virtual display:
// everything but the web view, which needs the WebView2 Runtime.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "lib/config.hpp"
#include "lib/data_folder.hpp"
#include "lib/platform_files.hpp"
#include "lib/store.hpp"
#include "platform/windows/host_window.hpp"
#include "platform/windows/registry_autostart.hpp"
#include "platform/windows/single_instance.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/top_window.hpp"
#include "platform/windows/tray.hpp"
#include "platform/windows/webview2.hpp"

namespace fs = std::filesystem;
using namespace velmorane;
using namespace velmorane::win;

namespace {

// Runs the thread's messages for a while (or until `done`).
template <class Done>
void pump(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  MSG msg;
  while (!done() && std::chrono::steady_clock::now() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(10);
  }
}

void pumpFor(std::chrono::milliseconds time) {
  pump([] { return false; }, time);
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::wstring runValue(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return L"<missing>";
  return buffer;
}

std::vector<BYTE> approvalValue(const wchar_t* name) {
  BYTE buffer[64] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, name, RRF_RT_REG_BINARY, nullptr,
                   buffer, &size) != ERROR_SUCCESS)
    return {};
  return {buffer, buffer + size};
}

class RunKey : public ::testing::Test {
 protected:
  // A value name of the tests' own, so a real entry is never touched.
  static constexpr const wchar_t* kName = L"VelmoraneTest";
  void SetUp() override {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kStartupApprovedRunKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueW(key, kName);
    RegCloseKey(key);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kName);
  }
  void TearDown() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kName);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, kName);
  }
};

TEST_F(RunKey, EnableWritesTheQuotedPathAndTheApprovalThenDisableRemovesTheRunValue) {
  RegistryAutostart autostart(kName, L"C:\\Program Files\\Velmorane Test\\velmorane.exe");
  EXPECT_FALSE(autostart.isEnabled());

  autostart.enable();
  EXPECT_EQ(runValue(kName), L"\"C:\\Program Files\\Velmorane Test\\velmorane.exe\" ");
  EXPECT_EQ(approvalValue(kName), (std::vector<BYTE>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(autostart.isEnabled());

  autostart.disable();
  EXPECT_EQ(runValue(kName), L"<missing>");
  EXPECT_FALSE(autostart.isEnabled());
  EXPECT_NO_THROW(autostart.disable());  // already off
}

TEST_F(RunKey, AnEntrySwitchedOffInTaskManagerReadsAsDisabled) {
  RegistryAutostart autostart(kName, L"C:\\velmorane.exe");
  autostart.enable();
  const BYTE disabled[12] = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, kName, REG_BINARY, disabled,
                            sizeof disabled),
            ERROR_SUCCESS);
  EXPECT_FALSE(autostart.isEnabled());
  autostart.enable();  // switching it on again approves it again
  EXPECT_TRUE(autostart.isEnabled());
}

TEST(Files, AtomicReplacementCreatesTheFolderReplacesTheFileAndLeavesNoTemporaryFile) {
  const fs::path folder = fs::temp_directory_path() / L"velmorane-test" / L"तारिख Ünïcode";
  fs::remove_all(folder.parent_path());
  const fs::path file = folder / L"tasks.json";

  writeFileAtomically(file, "{\"first\": true}");
  EXPECT_EQ(readAll(file), "{\"first\": true}");
  writeFileAtomically(file, "{}");
  EXPECT_EQ(readAll(file), "{}");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  fs::remove_all(folder.parent_path());
}

TEST(Files, AFileOpenForReadingIsStillReplaced) {
  const fs::path file = fs::temp_directory_path() / L"velmorane-open-test.json";
  writeFileAtomically(file, "old");
  // A reader that lets others delete, as our own reads and most editors do.
  HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_NO_THROW(writeFileAtomically(file, "new"));
  CloseHandle(reader);
  EXPECT_EQ(readAll(file), "new");
  fs::remove(file);
}

TEST(Files, AFileAScannerHoldsForAMomentIsStillReplaced) {
  const fs::path file = fs::temp_directory_path() / L"velmorane-scanned-test.json";
  writeFileAtomically(file, "old");
  // As an antivirus scanner or the indexer: open without letting others
  // write or delete, for a moment.
  HANDLE scanner =
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
  std::thread letGo([scanner] {
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    CloseHandle(scanner);
  });
  EXPECT_NO_THROW(writeFileAtomically(file, "new"));
  letGo.join();
  EXPECT_EQ(readAll(file), "new");
  fs::remove(file);
}

TEST(Files, ALeftoverThatIsTheOnlyCopyBecomesTheFileOthersGo) {
  // After ReplaceFileW's ERROR_UNABLE_TO_MOVE_REPLACEMENT the old file is
  // gone and the new one sits under its temporary name.
  const fs::path folder = fs::temp_directory_path() / L"velmorane-leftover-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = folder / L"tasks.json";
  auto put = [](const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  };
  const fs::path older = folder / L".tasks.json.velmorane-41-1.tmp";
  const fs::path newer = folder / L".tasks.json.velmorane-41-2.tmp";
  put(older, "{\"older\": true}");
  put(newer, "{\"newer\": true}");
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(older, now - std::chrono::seconds(10));
  fs::last_write_time(newer, now);

  removeLeftoverTemporaries(file);
  EXPECT_EQ(readAll(file), "{\"newer\": true}");
  EXPECT_FALSE(fs::exists(older));
  EXPECT_FALSE(fs::exists(newer));

  // With the file there, a leftover is only a leftover.
  put(older, "{\"older\": true}");
  removeLeftoverTemporaries(file);
  EXPECT_EQ(readAll(file), "{\"newer\": true}");
  EXPECT_FALSE(fs::exists(older));
  fs::remove_all(folder);
}

TEST(Files, FoldersAndTheProgramPathComeFromWindows) {
  const fs::path roaming = userFolder(UserFolder::Data);
  EXPECT_TRUE(roaming.is_absolute());
  EXPECT_TRUE(fs::is_directory(roaming));
  EXPECT_EQ(roaming.filename(), L"Roaming");
  EXPECT_EQ(executablePath().extension(), L".exe");
  EXPECT_TRUE(fs::exists(executablePath()));
}

TEST(Files, TheStoreKeepsItsFilesInTheRoamingFolder) {
  const fs::path folder = perUserDataFolder(userFolder(UserFolder::Data), "com.velmorane.test");
  EXPECT_EQ(folder.parent_path(), userFolder(UserFolder::Data));
  fs::remove_all(folder);
  {
    JsonStore tasks(folder / "tasks.json", std::nullopt);
    tasks.set("tasks", Json::array({"one"}));
    tasks.saveNow();
  }
  EXPECT_EQ(Json::parse(readAll(folder / "tasks.json")), Json::parse(R"({"tasks": ["one"]})"));

  // A damaged file is kept under a name of its own, and replaced.
  writeFileAtomically(folder / "tasks.json", "{\"tasks\": [");
  JsonStore tasks(folder / "tasks.json", std::nullopt);
  const auto notice = tasks.takeNotice();
  ASSERT_TRUE(notice.has_value());
  tasks.set("tasks", Json::array());
  tasks.saveNow();
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().wstring().starts_with(L"tasks.json.damaged-")) {
      ++copies;
      EXPECT_EQ(readAll(entry.path()), "{\"tasks\": [");
      EXPECT_NE(notice->find(narrow(entry.path().filename().wstring())), std::string::npos);
    }
  }
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(Json::parse(readAll(folder / "tasks.json")), Json::parse(R"({"tasks": []})"));
  fs::remove_all(folder);
}

WindowOptions widgetOptions() {
  std::ifstream in(fs::path(VELMORANE_SOURCE_DIR) / "config" / "app.json", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return parseAppConfig(text).windows.at(0).options;
}

TEST(WidgetWindow, HasTheConfiguredStylesSizeAndPositionAtScaleOne) {
  bool gone = false;
  TopWindow::Hooks hooks;
  hooks.destroyed = [&] { gone = true; };
  TopWindow window(widgetOptions(), nullptr, hooks);
  window.showInitially();
  pumpFor(std::chrono::milliseconds(100));

  const LONG_PTR style = GetWindowLongPtrW(window.hwnd(), GWL_STYLE);
  const LONG_PTR ex = GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_FALSE((style & WS_CAPTION) == WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(IsWindowVisible(window.hwnd()));

  ASSERT_DOUBLE_EQ(window.scaleFactor(), 1.0);
  EXPECT_EQ(window.outerPosition().x, 40);
  EXPECT_EQ(window.outerPosition().y, 40);
  EXPECT_EQ(window.innerSize().width, 220);
  EXPECT_EQ(window.innerSize().height, 86);
  EXPECT_EQ(window.outerSize().width, 220);

  window.setSize({330, 40});
  window.setPosition({100, 120});
  EXPECT_EQ(window.innerSize().width, 330);
  EXPECT_EQ(window.innerSize().height, 40);
  EXPECT_EQ(window.outerPosition().x, 100);
  EXPECT_EQ(window.outerPosition().y, 120);

  auto monitor = window.currentMonitor();
  ASSERT_TRUE(monitor);
  EXPECT_GT(monitor->workAreaSize.width, 0);

  window.hide();
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_TRUE(window.isVisible());

  window.close();
  pump([&] { return gone; });
  EXPECT_TRUE(gone);
  EXPECT_TRUE(window.destroyed());
}

TEST(WidgetWindow, AltF4GoesToItsHookActivationToThePageAndOnlyTheProgramsCloseDestroys) {
  bool gone = false;
  int userCloses = 0;
  int focused = 0;
  TopWindow::Hooks hooks;
  hooks.destroyed = [&] { gone = true; };
  hooks.userClose = [&] {
    ++userCloses;
    return true;
  };
  hooks.focused = [&] { ++focused; };
  TopWindow window(widgetOptions(), nullptr, hooks);
  window.showInitially();
  pumpFor(std::chrono::milliseconds(50));

  // Alt+F4 and the system menu's Close arrive as SC_CLOSE.
  SendMessageW(window.hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
  pumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(userCloses, 1);
  EXPECT_FALSE(gone);

  focused = 0;
  SendMessageW(window.hwnd(), WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  EXPECT_GE(focused, 1) << "activation hands the keyboard to the page";

  window.close();  // the program's own close: the window goes
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_TRUE(gone);
}

TEST(WidgetWindow, PlacementAboveNormalAndOnTheDesktop) {
  TopWindow window(widgetOptions(), nullptr, {});
  auto topmost = [&] {
    return (GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  };
  window.setAlwaysOnTop(false);
  EXPECT_FALSE(topmost());
  window.setAlwaysOnTop(true);
  EXPECT_TRUE(topmost());
  window.setAlwaysOnBottom(true);
  EXPECT_FALSE(topmost());
  window.setAlwaysOnBottom(false);
  window.setAlwaysOnTop(true);
  EXPECT_TRUE(topmost());
}

// The window's region, or none: {left, top, right, bottom} of its box and
// whether each point lies in it.
struct RegionSeen {
  bool set = false;
  RECT box{};
  std::vector<bool> inside;
};

RegionSeen regionOf(HWND hwnd, std::initializer_list<POINT> points) {
  RegionSeen seen;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetWindowRgn(hwnd, region) != ERROR) {
    seen.set = true;
    GetRgnBox(region, &seen.box);
    for (POINT p : points) seen.inside.push_back(PtInRegion(region, p.x, p.y) != FALSE);
  }
  DeleteObject(region);
  return seen;
}

TEST(WidgetWindow, ItsRegionIsTheCardFollowingResizesAndNewScales) {
  TopWindow window(widgetOptions(), nullptr, {});
  window.showInitially();
  const WindowShape card{220, 86, {{0, 0, 220, 86, 12}}};
  window.setShape(card);
  // 96 DPI: the page's pixels are the window's. Corners out, edges in.
  RegionSeen seen =
      regionOf(window.hwnd(), {{0, 0}, {219, 85}, {2, 0}, {110, 0}, {0, 43}, {219, 43}});
  ASSERT_TRUE(seen.set);
  EXPECT_EQ(seen.box.right - seen.box.left, 220);
  EXPECT_EQ(seen.box.bottom - seen.box.top, 86);
  EXPECT_EQ(seen.inside, (std::vector<bool>{false, false, false, true, true, true}));

  // At 144 DPI the window is half as large again for the same page: the
  // region grows with it, its corners too, before the page measures again.
  window.setSize({330, 129});
  seen = regionOf(window.hwnd(), {{2, 2}, {3, 0}, {327, 126}, {18, 0}, {329, 64}, {165, 128}});
  ASSERT_TRUE(seen.set);
  EXPECT_EQ(seen.box.right - seen.box.left, 330);
  EXPECT_EQ(seen.box.bottom - seen.box.top, 129);
  EXPECT_EQ(seen.inside, (std::vector<bool>{false, false, false, true, true, true}));

  // The panel opened: until the page tells the new shape the whole window
  // takes clicks and is drawn.
  window.setSize({248, 406});
  EXPECT_FALSE(regionOf(window.hwnd(), {}).set);
  window.setShape(WindowShape{248, 406, {{0, 0, 248, 406, 12}}});
  seen = regionOf(window.hwnd(), {{0, 0}, {124, 405}});
  ASSERT_TRUE(seen.set);
  EXPECT_EQ(seen.inside, (std::vector<bool>{false, true}));
  window.setShape(WindowShape{248, 406, {}});
  EXPECT_FALSE(regionOf(window.hwnd(), {}).set);
}

TEST(WidgetWindow, ASecondaryWindowIsFramedWithATaskbarButton) {
  WindowOptions options;
  options.label = "settings";
  options.title = "Velmorane Settings";
  options.width = 400;
  options.height = 700;
  options.resizable = false;
  TopWindow window(options, nullptr, {});
  const LONG_PTR style = GetWindowLongPtrW(window.hwnd(), GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(GetWindowLongPtrW(window.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(window.innerSize().width, 400);
  EXPECT_EQ(window.innerSize().height, 700);
}

TEST(HostWindow, IsATopLevelWindowFoundByItsClassNameThatRunsPostedTasksInOrder) {
  std::string order;
  HostWindow host({});
  EXPECT_EQ(FindWindowW(kHostWindowClass, nullptr), host.hwnd());
  EXPECT_EQ(GetAncestor(host.hwnd(), GA_PARENT), GetDesktopWindow());  // not message-only
  EXPECT_FALSE(IsWindowVisible(host.hwnd()));
  for (char c : std::string("abc")) host.post([&order, c] { order += c; });
  host.post([] { throw std::runtime_error("a failing task is reported, not fatal"); });
  host.post([&order] { order += 'd'; });
  pump([&] { return order.size() == 4; });
  EXPECT_EQ(order, "abcd");
}

TEST(HostWindow, RoutesCloseShowTaskbarAndOneClockEventPerBurst) {
  int closed = 0, shown = 0, taskbar = 0, clock = 0;
  HostWindow::Handlers handlers;
  handlers.close = [&] { ++closed; };
  handlers.showWidget = [&] { ++shown; };
  handlers.taskbarCreated = [&] { ++taskbar; };
  handlers.clockChanged = [&] { ++clock; };
  HostWindow host(handlers);

  PostMessageW(host.hwnd(), WM_CLOSE, 0, 0);
  PostMessageW(host.hwnd(), RegisterWindowMessageW(kShowWidgetMessage), 0, 0);
  PostMessageW(host.hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  PostMessageW(host.hwnd(), WM_TIMECHANGE, 0, 0);
  PostMessageW(host.hwnd(), WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
  SendMessageW(host.hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"TimeZone"));
  SendMessageW(host.hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
  pumpFor(std::chrono::milliseconds(800));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(taskbar, 1);
  EXPECT_EQ(clock, 1);
  EXPECT_TRUE(IsWindow(host.hwnd()));  // WM_CLOSE asks; the program decides

  PostMessageW(host.hwnd(), WM_TIMECHANGE, 0, 0);
  pumpFor(std::chrono::milliseconds(600));
  EXPECT_EQ(clock, 2);
}

TEST(SingleInstance, ASecondStartAsksTheFirstToShowItsWidget) {
  int shown = 0;
  HostWindow::Handlers handlers;
  handlers.showWidget = [&] { ++shown; };
  HostWindow host(handlers);
  SingleInstance first("com.velmorane.test", true);
  EXPECT_EQ(first.outcome(), SingleInstance::Outcome::first);
  SingleInstance second("com.velmorane.test", true);
  EXPECT_EQ(second.outcome(), SingleInstance::Outcome::handedOver);
  // Asked by a sent message: shown before the answer came back.
  EXPECT_EQ(shown, 1);
  SingleInstance automated("com.velmorane.test", false);
  EXPECT_FALSE(automated.handedOver());
}

// A window that is not answering as a running copy does: the host window of a
// copy whose thread no longer takes messages (stopped, or past its loop), and
// one of the same class that gives another answer.
TEST(SingleInstance, AHolderThatDoesNotAnswerAsARunningCopyIsUnanswered) {
  struct Case {
    const char* name;
    bool hung;
  };
  for (const Case c : {Case{"hung", true}, Case{"wrong answer", false}}) {
    SCOPED_TRACE(c.name);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread holder([&] {
      HostWindow host({});
      LONG_PTR own = 0;
      if (!c.hung) {
        own = SetWindowLongPtrW(host.hwnd(), GWLP_WNDPROC,
                                reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
                                  if (m == RegisterWindowMessageW(kShowWidgetMessage))
                                    return LRESULT{1};
                                  return DefWindowProcW(h, m, w, l);
                                }));
      }
      SetEvent(ready);
      if (c.hung) {
        WaitForSingleObject(release, INFINITE);  // takes no messages
      } else {
        MSG msg;
        while (WaitForSingleObject(release, 0) == WAIT_TIMEOUT) {
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
          Sleep(5);
        }
        // The window's own procedure again before it goes.
        SetWindowLongPtrW(host.hwnd(), GWLP_WNDPROC, own);
      }
    });
    WaitForSingleObject(ready, INFINITE);
    SingleInstance first("com.velmorane.test-silent", true);
    const auto started = std::chrono::steady_clock::now();
    SingleInstance second("com.velmorane.test-silent", true);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(second.outcome(), SingleInstance::Outcome::unanswered);
    EXPECT_FALSE(second.failure().empty());
    EXPECT_LT(took, std::chrono::seconds(3)) << "the user waits no longer than that";
    SetEvent(release);
    holder.join();
    CloseHandle(ready);
    CloseHandle(release);
  }
}

TEST(SingleInstance, AStartNeverAsksItsOwnHostWindow) {
  int shown = 0;
  HostWindow::Handlers handlers;
  handlers.showWidget = [&] { ++shown; };
  HostWindow host(handlers);
  SingleInstance first("com.velmorane.test-own", true);
  // Only this process's window exists: nothing answers for the holder.
  SingleInstance second("com.velmorane.test-own", true, host.hwnd());
  EXPECT_EQ(second.outcome(), SingleInstance::Outcome::unanswered);
  pumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(shown, 0);
}

TEST(SingleInstance, AnEndedCopyLeavesTheSessionToTheNextStart) {
  HostWindow host({});
  auto first = std::make_unique<SingleInstance>("com.velmorane.test-ended", true);
  first.reset();
  SingleInstance next("com.velmorane.test-ended", true, host.hwnd());
  EXPECT_EQ(next.outcome(), SingleInstance::Outcome::first);
}

// The tray of these tests, with a plain white icon.
TraySpec testTray() {
  static const std::vector<std::uint8_t> rgba(32 * 32 * 4, 0xFF);
  TraySpec spec;
  spec.id = "velmorane-tray";
  spec.tooltip = "Velmorane";
  spec.iconRgba = rgba;
  return spec;
}

TEST(Tray, TheIconIsAddedAddedAgainForANewTaskbarAndRemoved) {
  HostWindow host({});
  TraySpec spec = testTray();
  spec.menu = {{"show", "Show widget"}, {"", ""}, {"quit", "Quit Velmorane"}};
  int clicks = 0;
  spec.onPrimaryClick = [&] { ++clicks; };

  auto exists = [&] {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = host.hwnd();
    data.uID = 1;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  };
  {
    Tray tray(host.hwnd(), HostWindow::kTrayMessage, spec);
    EXPECT_TRUE(exists());
    tray.readd();
    EXPECT_TRUE(exists());
    tray.handleMessage(0, MAKELPARAM(WM_LBUTTONUP, 1));
    tray.handleMessage(0, MAKELPARAM(WM_LBUTTONDOWN, 1));
    tray.handleMessage(0, MAKELPARAM(WM_RBUTTONUP, 1));
    EXPECT_EQ(clicks, 1);
  }
  EXPECT_FALSE(exists());
}

TEST(Tray, ItsNotificationIsShownAndItsClickRunsTheActionOnce) {
  HostWindow host({});
  Tray tray(host.hwnd(), HostWindow::kTrayMessage, testTray());
  int opened = 0;
  ASSERT_TRUE(tray.showNotice(L"1 task due today", L"Pay rent", [&] { ++opened; }));
  tray.handleMessage(0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  tray.handleMessage(0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  EXPECT_EQ(opened, 1);
  // One that timed out runs nothing when clicked later.
  ASSERT_TRUE(tray.showNotice(L"2 tasks overdue", L"", [&] { ++opened; }));
  tray.handleMessage(0, MAKELPARAM(NIN_BALLOONTIMEOUT, 1));
  tray.handleMessage(0, MAKELPARAM(NIN_BALLOONUSERCLICK, 1));
  EXPECT_EQ(opened, 1);
}

TEST(Tray, IconsComeOnlyFromAWholeImage) {
  std::vector<std::uint8_t> rgba(32 * 32 * 4, 0x80);
  EXPECT_TRUE(iconFromRgba(rgba, 32));
  EXPECT_FALSE(iconFromRgba(std::span(rgba).first(100), 32));
}

TEST(WebView2, WithoutTheRuntimeTheLoaderSaysSo) {
  // Here, as on a Windows without the runtime, the loader finds none.
  WebView2Loader loader(executablePath().parent_path());
  try {
    loader.runtimeVersion();
    GTEST_SKIP() << "a WebView2 Runtime is installed";
  } catch (const RuntimeMissing& e) {
    EXPECT_NE(std::string(e.what()).find("runtime"), std::string::npos) << e.what();
  }
  EXPECT_EQ(runtimeMissingMessage("why"),
            "Velmorane needs the Microsoft Edge WebView2 Runtime (why)");
}

TEST(Text, Utf8AndUtf16RoundTrip) {
  const std::string text = "विक्रम सम्वत् Ünïcode 😀";
  EXPECT_EQ(narrow(widen(text)), text);
  EXPECT_EQ(widen(""), L"");
}

}  // namespace
