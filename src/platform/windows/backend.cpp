// The Windows backend: Win32 windows with WebView2, the UI loop on the host
// window, the tray, the Run key, and one instance per user session.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "lib/backend.hpp"
#include "lib/origin.hpp"
#include "lib/platform_files.hpp"
#include "platform/windows/com_ptr.hpp"
#include "platform/windows/dpi.hpp"
#include "platform/windows/host_window.hpp"
#include "platform/windows/known_folders.hpp"
#include "platform/windows/registry_autostart.hpp"
#include "platform/windows/single_instance.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/tray.hpp"
#include "platform/windows/web_window.hpp"
#include "scripts/windows_bridge_post.hpp"

namespace velmorane {

namespace win {

namespace {

// COM for this thread, apartment-threaded as WebView2 requires.
class ComApartment {
 public:
  ComApartment() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (FAILED(hr)) throw std::runtime_error("COM cannot start: " + hresultText(hr));
  }
  ~ComApartment() { CoUninitialize(); }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
};

class WinBackend;

// The tray the core holds; the host window routes the icon's messages to it
// while it exists.
class TrayHandle final : public TrayIcon {
 public:
  TrayHandle(Tray** slot, std::unique_ptr<Tray> tray) : slot_(slot), tray_(std::move(tray)) {
    *slot_ = tray_.get();
  }
  ~TrayHandle() override { *slot_ = nullptr; }
  TrayHandle(const TrayHandle&) = delete;
  TrayHandle& operator=(const TrayHandle&) = delete;
  bool shown() const override { return tray_->shown(); }
  void setTooltip(const std::string& tooltip) override { tray_->setTooltip(tooltip); }

 private:
  Tray** slot_;
  std::unique_ptr<Tray> tray_;
};

// A key registered for the whole session on one window, until this ends.
class HotKey {
 public:
  HotKey(HWND window, int id, UINT modifiers, UINT key)
      : window_(window), id_(id), held_(RegisterHotKey(window, id, modifiers, key) != FALSE) {
    if (!held_) error_ = GetLastError();
  }
  ~HotKey() {
    if (held_) UnregisterHotKey(window_, id_);
  }
  HotKey(const HotKey&) = delete;
  HotKey& operator=(const HotKey&) = delete;
  bool held() const { return held_; }
  DWORD error() const { return error_; }

 private:
  HWND window_;
  int id_;
  bool held_;
  DWORD error_ = 0;
};

constexpr int kShowHotKeyId = 1;

void tellUser(const std::string& message) {
  MessageBoxW(nullptr, widen(message).c_str(), L"Velmorane",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

class WinBackend final : public Backend {
 public:
  WinBackend(BackendHost& host, const BackendOptions& options)
      : host_(host),
        options_(options),
        hostWindow_(hostHandlers()),
        loader_(loadWebView2()),
        icon_(resourceIcon(LIM_LARGE)),
        smallIcon_(resourceIcon(LIM_SMALL)) {
    context_.icon =
        icon_ ? icon_.get() : (fallbackIcon_ = iconFromRgba(options.iconRgba, 32)).get();
    context_.smallIcon = smallIcon_.get();
    context_.automation = options.automation;
    context_.fatal = [this](const std::string& message) { fail(message); };
    context_.whenEnvironment = [this](std::function<void()> ready) {
      whenEnvironment(std::move(ready));
    };
  }

  std::string bridgePostFunction() const override {
    return "(" + std::string(scripts::kWindowsBridgePost) + ")()";
  }

  std::unique_ptr<NativeWindow> openWindow(const WindowOptions& options,
                                           const std::string& bridgeScript) override {
    return std::make_unique<WebWindow>(context_, options, bridgeScript);
  }

  void run() override {
    // Start-up is over: a second start's hand-over that came during it (in
    // a message box's loop, say) is carried out now, once the widget exists.
    startedUp_ = true;
    if (std::exchange(handOverWaiting_, false)) handOver();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // A start from now on is the first: it must not wait on a copy that is
    // ending, nor be told that copy will show its widget.
    instance_.reset();
    // Pending saves are written on the way out; the status says it failed.
    if (!failure_.empty()) throw std::runtime_error(failure_);
  }

  void quit() override {
    hostWindow_.post([] { PostQuitMessage(0); });
  }

  void post(std::function<void()> task) override { hostWindow_.post(std::move(task)); }

  void openExternal(const std::string& url) override {
    // The shell hands the address to the handler registered for its scheme,
    // with no command line to quote. It may take a moment, so it runs off the
    // UI thread, in an apartment of its own; that thread has no message loop
    // and ends at once, so the call must finish its work before returning
    // (SEE_MASK_NOASYNC), and a failure is ours to report, not a dialog.
    std::thread([address = widen(url)] {
      const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      SHELLEXECUTEINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
      info.lpVerb = L"open";
      info.lpFile = address.c_str();
      info.nShow = SW_SHOWNORMAL;
      if (!ShellExecuteExW(&info))
        std::fprintf(stderr, "velmorane: the address could not be opened: %s\n",
                     systemMessage(GetLastError()).c_str());
      if (SUCCEEDED(hr)) CoUninitialize();
    }).detach();
  }

  std::unique_ptr<TrayIcon> createTray(const TraySpec& spec) override {
    return std::make_unique<TrayHandle>(
        &tray_, std::make_unique<Tray>(hostWindow_.hwnd(), HostWindow::kTrayMessage, spec));
  }
  // The tray icon's notification; none while the icon is not there.
  bool notify(const DesktopNotice& notice) override {
    return tray_ && tray_->showNotice(widen(notice.title), widen(notice.body), notice.onActivate);
  }

  std::unique_ptr<Autostart> createAutostart() override {
    return std::make_unique<RegistryAutostart>(widen(options_.identity.productName),
                                               executablePath().wstring());
  }

  std::string osName() const override { return "windows"; }
  // Windows' text size, which every web view's content is zoomed by.
  double textScale() const override { return textScaleFactor(); }

  std::vector<MonitorInfo> monitors() const override {
    std::vector<MonitorInfo> list;
    const double scale = static_cast<double>(dpiForWindow(nullptr)) / USER_DEFAULT_SCREEN_DPI;
    struct Walk {
      std::vector<MonitorInfo>* list;
      double scale;
    } walk{&list, scale};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
          auto* w = reinterpret_cast<Walk*>(data);
          MONITORINFOEXW info{};
          info.cbSize = sizeof info;
          if (!GetMonitorInfoW(monitor, &info)) return TRUE;
          MonitorInfo m;
          m.scaleFactor = w->scale;
          m.position = {info.rcMonitor.left, info.rcMonitor.top};
          m.size = {info.rcMonitor.right - info.rcMonitor.left,
                    info.rcMonitor.bottom - info.rcMonitor.top};
          m.workAreaPosition = {info.rcWork.left, info.rcWork.top};
          m.workAreaSize = {info.rcWork.right - info.rcWork.left,
                            info.rcWork.bottom - info.rcWork.top};
          w->list->push_back(m);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return list;
  }

  InstanceClaim claimSingleInstance(std::function<void()> onAnotherStart) override {
    onAnotherStart_ = std::move(onAnotherStart);
    // The host window exists by now, so a later start always finds one to ask.
    instance_ =
        std::make_unique<SingleInstance>(options_.identity.identifier, true, hostWindow_.hwnd());
    switch (instance_->outcome()) {
      case SingleInstance::Outcome::handedOver:
        return {InstanceClaim::Outcome::handedOver, {}};
      case SingleInstance::Outcome::unanswered:
        return {InstanceClaim::Outcome::unanswered, instance_->failure()};
      default:
        return {};
    }
  }

  void tellStartFailure(const std::string& message) override { tellUser(message); }

  // Ctrl+Alt+V, as on Linux. Another program holding it keeps it: the
  // widget still comes back from the tray icon.
  void grabShowShortcut(std::function<void()> onPress) override {
    onShowShortcut_ = std::move(onPress);
    showHotKey_ = std::make_unique<HotKey>(hostWindow_.hwnd(), kShowHotKeyId,
                                           MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'V');
    if (!showHotKey_->held())
      std::fprintf(stderr, "velmorane: Ctrl+Alt+V is taken by another program: %s\n",
                   systemMessage(showHotKey_->error()).c_str());
  }

  bool askStartAnyway(const StartAnywayQuestion& question) override {
    // MessageBoxW has no buttons of our own words: Yes starts anyway, No
    // (the default) does not.
    const std::string text = question.message + "\n\n" + question.detail +
                             "\n\nYes: " + question.startAnyway + ". No: " + question.dontStart +
                             ".";
    return MessageBoxW(nullptr, widen(text).c_str(), widen(question.title).c_str(),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_SETFOREGROUND) == IDYES;
  }

 private:
  HostWindow::Handlers hostHandlers() {
    HostWindow::Handlers h;
    // The installer's request to end: as quit_app, so pending saves are written.
    h.close = [this] { quit(); };
    h.sessionQuery = [this] { sessionEnding_ = true; };
    h.sessionEnding = [this] {
      sessionEnding_ = true;
      host_.flushBeforeAbruptEnd();
    };
    h.sessionGoesOn = [this] { sessionGoesOn(); };
    // Answered at once; the widget is shown from the loop, not inside the
    // other process's sent message, where WebView2 may not be called, and
    // not before start-up has made it.
    h.showWidget = [this] {
      if (startedUp_)
        handOver();
      else
        handOverWaiting_ = true;
    };
    h.clockChanged = [this] { host_.broadcast("clock-changed", Json()); };
    h.taskbarCreated = [this] {
      if (tray_) tray_->readd();
    };
    h.displayChanged = [this] {
      if (tray_) tray_->followDpi();
    };
    h.trayMessage = [this](WPARAM wp, LPARAM lp) {
      if (tray_) tray_->handleMessage(wp, lp);
    };
    h.hotKey = [this](int id) {
      if (id == kShowHotKeyId && onShowShortcut_) onShowShortcut_();
    };
    return h;
  }

  static std::unique_ptr<WebView2Loader> loadWebView2() {
    try {
      auto loader = std::make_unique<WebView2Loader>(executablePath().parent_path());
      loader->runtimeVersion();
      return loader;
    } catch (const RuntimeMissing& e) {
      const std::string message = runtimeMissingMessage(e.what());
      tellUser(message);
      throw std::runtime_error(message);
    }
  }

  // Tells the user once, after the callback that found it has returned, and
  // ends the program: a widget without its web view would be invisible.
  void fail(const std::string& reason) {
    if (sessionEnding_) {
      // At log-off the runtime ends before us: no message in the way of the
      // end. Should the end be cancelled, the web views are made again.
      std::fprintf(stderr, "velmorane: while the session ends: %s\n", reason.c_str());
      lostWhileEnding_ = true;
      return;
    }
    if (!failure_.empty()) return;
    failure_ = "Velmorane cannot go on: " + reason;
    std::fprintf(stderr, "velmorane: %s\n", failure_.c_str());
    hostWindow_.post([this] {
      tellUser(failure_);
      PostQuitMessage(1);
    });
  }

  void sessionGoesOn() {
    sessionEnding_ = false;
    if (!std::exchange(lostWhileEnding_, false)) return;
    // The runtime went while the session was ending: a new environment, and
    // a new web view in every window, with its page loaded again.
    context_.environment.reset();
    environmentAsked_ = false;
    environmentFailed_ = false;
    waitingForEnvironment_.clear();
    const auto windows = context_.windows;
    for (const auto& weak : windows)
      if (auto alive = weak.lock(); alive && *alive) (*alive)->renewWebView();
  }

  void handOver() {
    hostWindow_.post([this] {
      if (onAnotherStart_) onAnotherStart_();
    });
  }

  // One environment per process, asked for with the first window (so that a
  // second start hands over before any web view process starts); the
  // windows made meanwhile wait for it.
  void whenEnvironment(std::function<void()> ready) {
    if (context_.environment) return ready();
    if (environmentFailed_) return;
    waitingForEnvironment_.push_back(std::move(ready));
    if (environmentAsked_) return;
    environmentAsked_ = true;
    EnvironmentSettings settings;
    // The profile is the machine's, not the roaming user's, and never beside
    // the program, which may sit in a read-only place.
    settings.userDataFolder = knownFolder(FOLDERID_LocalAppData, "local application-data") /
                              widen(options_.identity.identifier) / L"WebView2";
    settings.additionalBrowserArguments = L"--autoplay-policy=no-user-gesture-required";
    settings.secureScheme = widen(std::string(kAppScheme));
    settings.ownOrigin = widen(std::string(kAppOrigin));
    // The runtime may answer after this backend is gone (a quit while it
    // works): the answer then finds nobody.
    std::weak_ptr<WinBackend*> weak = self_;
    try {
      loader_->requestEnvironment(
          settings, [weak](ComPtr<ICoreWebView2Environment> environment, const std::string& failure,
                           bool runtimeMissing) {
            if (auto alive = weak.lock())
              (*alive)->environmentDone(std::move(environment), failure, runtimeMissing);
          });
    } catch (const RuntimeMissing& e) {
      // The start fails with this, and tellStartFailure says it.
      environmentFailed_ = true;
      throw std::runtime_error(runtimeMissingMessage(e.what()));
    } catch (const std::exception& e) {
      environmentFailed_ = true;
      throw std::runtime_error(std::string("its web view cannot start: ") + e.what());
    }
  }

  void environmentDone(ComPtr<ICoreWebView2Environment> environment, const std::string& failure,
                       bool runtimeMissing) {
    auto waiting = std::exchange(waitingForEnvironment_, {});
    if (!environment) {
      environmentFailed_ = true;
      fail(runtimeMissing ? runtimeMissingMessage(failure) : failure);
      return;
    }
    context_.environment = std::move(environment);
    for (auto& ready : waiting) ready();
  }

  ComApartment com_;
  BackendHost& host_;
  BackendOptions options_;
  HostWindow hostWindow_;
  std::unique_ptr<WebView2Loader> loader_;
  UniqueIcon icon_;
  UniqueIcon smallIcon_;
  UniqueIcon fallbackIcon_;
  WebContext context_{host_, {}, {}, nullptr, nullptr, false, {}, {}};
  Tray* tray_ = nullptr;
  std::function<void()> onAnotherStart_;
  std::function<void()> onShowShortcut_;
  std::unique_ptr<HotKey> showHotKey_;  // before the host window it is registered on goes
  std::unique_ptr<SingleInstance> instance_;
  std::string failure_;  // why the program ends, when it fails
  bool environmentAsked_ = false;
  bool environmentFailed_ = false;
  std::vector<std::function<void()>> waitingForEnvironment_;
  bool startedUp_ = false;        // run() has begun
  bool sessionEnding_ = false;    // from WM_QUERYENDSESSION until a cancelled end
  bool lostWhileEnding_ = false;  // the web view failed meanwhile
  bool handOverWaiting_ = false;
  std::shared_ptr<WinBackend*> self_ = std::make_shared<WinBackend*>(this);
};

}  // namespace

}  // namespace win

std::unique_ptr<Backend> createBackend(BackendHost& host, const BackendOptions& options) {
  win::ensurePerMonitorDpiAwareness();
  return std::make_unique<win::WinBackend>(host, options);
}

}  // namespace velmorane
