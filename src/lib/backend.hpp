// What the host core asks of a platform, and what a platform may ask of the
// core. Everything above this line (operations, bridge, events, stores,
// window rules) is plain C++ in src/lib; one backend per platform
// (src/platform/<name>/) implements Backend and NativeWindow and nothing more.
//
// Threads: every call in either direction happens on the UI thread (the one
// that runs Backend::run), except Backend::post, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/assets.hpp"
#include "lib/autostart.hpp"
#include "lib/config.hpp"
#include "lib/dispatch.hpp"
#include "lib/window_options.hpp"

namespace velmorane {

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A window's shape as its page draws it (lib/window_shape.hpp): rounded
// rectangles in the page's CSS pixels, relative to its viewport.
struct RoundedRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double radius = 0;  // of every corner
};

struct WindowShape {
  // The viewport the rectangles were measured in.
  double viewportWidth = 0;
  double viewportHeight = 0;
  // Empty: the whole window.
  std::vector<RoundedRect> rects;
};

// A monitor, every length in physical pixels.
struct MonitorInfo {
  std::optional<std::string> name;
  double scaleFactor = 1;
  Point position;
  Size size;
  Point workAreaPosition;
  Size workAreaSize;
};

// One top-level window with its web view, made by Backend::openWindow.
// Physical pixels are logical pixels times the scale factor. Requests are
// best effort: a platform that cannot honour one ignores it.
class NativeWindow {
 public:
  // Destroying the object closes the window if it is still open, without a
  // call to BackendHost::windowClosed.
  virtual ~NativeWindow() = default;

  // As given in the options.
  virtual const std::string& label() const = 0;
  // The address of the page shown now; "" before the first load.
  virtual std::string pageUrl() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;   // stays open, only invisible
  virtual void close() = 0;  // as the user would; windowClosed follows once it is gone
  virtual void minimize() = 0;
  virtual void unminimize() = 0;
  virtual void setFocus() = 0;                        // raise and take the keyboard focus
  virtual void setAlwaysOnTop(bool onTop) = 0;        // above ordinary windows
  virtual void setAlwaysOnBottom(bool onBottom) = 0;  // below ordinary windows (desktop level)
  virtual void setPosition(Point physical) = 0;       // the frame's top-left corner
  virtual void setSize(Size logical) = 0;             // the content area
  virtual void startDragging() = 0;  // moves with the pointer until its button is released
  // As setPosition and setSize, then `done` once the window has the new
  // geometry (or the window manager has had a short while to apply it), so
  // that the next read sees it.
  virtual void requestPosition(Point physical, std::function<void()> done) {
    setPosition(physical);
    done();
  }
  virtual void requestSize(Size logical, std::function<void()> done) {
    setSize(logical);
    done();
  }

  virtual double scaleFactor() const = 0;
  virtual Point outerPosition() const = 0;  // physical
  virtual Size innerSize() const = 0;       // physical
  virtual Size outerSize() const = 0;       // physical, frame included
  virtual std::optional<MonitorInfo> currentMonitor() const = 0;
  virtual bool isVisible() const = 0;

  // Only the shape takes clicks (and, where the platform clips by it, is
  // drawn); elsewhere they reach what is behind the window. Kept through
  // resizes, applied with shapeRects. Ignored where the platform cannot.
  virtual void setShape(const WindowShape& shape) { (void)shape; }

  // Runs a script in the page shown now, in the page's own world, after every
  // script handed over before it. Bridge answers and events arrive this way.
  virtual void runScript(const std::string& script) = 0;
};

// What the shell operations see of the window set.
class Shell {
 public:
  virtual ~Shell() = default;
  // An open window, or null.
  virtual NativeWindow* findWindow(std::string_view label) = 0;
  // Labels of the open windows, oldest first.
  virtual std::vector<std::string> windowLabels() const = 0;
  // Checks and opens a window and loads its page; the reason when it cannot.
  virtual std::optional<std::string> createWindow(const WindowOptions& options) = 0;
};

// One line of the tray menu; an empty id makes a separator.
struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TraySpec {
  std::string id;                          // "velmorane-tray"
  std::string tooltip;                     // also the title where the tray shows one
  std::span<const std::uint8_t> iconRgba;  // 32 × 32 RGBA, rows top to bottom
  std::vector<TrayMenuItem> menu;          // opened by the secondary (right) button
  std::function<void(const std::string& itemId)> onMenuItem;
  // The primary (left) button released over the icon; nothing else calls it.
  std::function<void()> onPrimaryClick;
};

// The notification-area icon; destroying it removes the icon.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Whether a tray holds the icon now; false where the desktop has none.
  virtual bool shown() const { return true; }
  // A new tooltip, already bounded by the core; ignored where the platform
  // cannot change it.
  virtual void setTooltip(const std::string& tooltip) { (void)tooltip; }
};

// One desktop notification. The core bounds the texts before they get here.
struct DesktopNotice {
  std::string title;
  std::string body;
  // Runs on the UI thread when the user clicks the notification (or its one
  // action button, labelled `actionText`); none when empty.
  std::function<void()> onActivate;
  std::string actionText;
  // Stays until the user dismisses it, where the desktop allows (a reminder
  // for someone away from the desk); otherwise it goes after a few seconds.
  bool stays = false;
};

// The core, as a backend sees it. Implemented by the core (Host).
class BackendHost : public Shell {
 public:
  // A page posted one bridge message. `window` is the window whose web view
  // the message arrived on: never anything the page says about itself.
  virtual void receive(NativeWindow& window, std::string_view message) = 0;
  // The window's page went away (navigation, reload, web process ended).
  virtual void pageChanged(NativeWindow& window) = 0;
  // The window is gone; the object stays valid until the core destroys it.
  virtual void windowClosed(NativeWindow& window) = 0;
  // The window has moved (by the user, the window manager or a request).
  virtual void windowMoved(NativeWindow& window) { (void)window; }
  // Monitors were added, removed or changed geometry.
  virtual void monitorsChanged() {}
  // Answers a request for an address of the app's origin (kAppOrigin).
  // `window` is the requesting window, or null when unknown.
  virtual AssetResponse serve(std::string_view url, const NativeWindow* window) = 0;
  // A host-originated event ("clock-changed") for every window listening.
  virtual void broadcast(const std::string& event, const Json& payload) = 0;
  // The UI's connection is gone and the process ends right after: pending
  // saves are written now. Called on the UI thread.
  virtual void flushBeforeAbruptEnd() noexcept = 0;
};

struct InstanceClaim {
  enum class Outcome { first, handedOver, unanswered };
  Outcome outcome = Outcome::first;
  std::string detail;  // why the holder counts as not answering
};

// The words of the question when a running copy does not answer.
struct StartAnywayQuestion {
  std::string title;    // the window's title
  std::string message;  // the main line
  std::string detail;   // what starting anyway means
  std::string startAnyway;
  std::string dontStart;
};

// One platform: windows with web views, the UI loop, the tray, the desktop.
class Backend {
 public:
  virtual ~Backend() = default;

  // A JavaScript expression, evaluated once at document start, that gives the
  // function posting one message text to this window's host side, or null
  // when the page has no channel. What arrives goes to BackendHost::receive.
  virtual std::string bridgePostFunction() const = 0;

  // Opens a window with a web view as the options say, adds `bridgeScript` at
  // document start to every top-frame page of the app's origin, serves that
  // origin through BackendHost::serve, keeps every frame on it, and starts
  // loading options.url. Throws std::runtime_error when it cannot.
  virtual std::unique_ptr<NativeWindow> openWindow(const WindowOptions& options,
                                                   const std::string& bridgeScript) = 0;

  // Runs the UI loop until quit() takes effect.
  virtual void run() = 0;
  // Ends run() once the loop takes the request; safe to call more than once.
  virtual void quit() = 0;
  // Runs the task on the UI thread after the tasks posted before it; any
  // thread may call it. A task that throws is reported on standard error.
  virtual void post(std::function<void()> task) = 0;

  // Hands an address (already checked by the core) to the desktop's default
  // handler without waiting; never through a shell. Failures are ignored.
  virtual void openExternal(const std::string& url) = 0;

  // Shows the notification-area icon with its menu. Throws std::runtime_error
  // when it cannot (start-up then fails).
  virtual std::unique_ptr<TrayIcon> createTray(const TraySpec& spec) = 0;

  // The platform's launch-at-login facility.
  virtual std::unique_ptr<Autostart> createAutostart() = 0;

  // Every monitor now, each in physical pixels; empty where the platform
  // cannot list them (then no kept position is applied).
  virtual std::vector<MonitorInfo> monitors() const { return {}; }

  // The system's name for the pages ("linux", "windows"), which word some
  // texts by it.
  virtual std::string osName() const = 0;

  // One copy per user session. The first start gets `first` and later starts
  // reach `onAnotherStart` on the UI thread; a later start gets `handedOver`
  // once the running copy has shown its widget, and should end with status 0.
  // `unanswered` (with `detail` saying why) when the session's name is held
  // by something that did not give a running copy's answer within two
  // seconds: a stopped copy, one that is ending, or another program. Where the
  // platform has no way to tell, every start is the first.
  virtual InstanceClaim claimSingleInstance(std::function<void()> onAnotherStart) {
    (void)onAnotherStart;
    return {};
  }

  // Asks the user, before any window is open, whether to start although
  // another copy holds the session and does not answer. True: start anyway.
  // Where the platform cannot ask, false.
  virtual bool askStartAnyway(const StartAnywayQuestion& question) {
    (void)question;
    return false;
  }

  // The desktop's text size against its default (GTK's text scaling
  // factor): a web view zooms its pages by it, so windows sized for the
  // page grow by it too. 1 where the platform has none.
  virtual double textScale() const { return 1; }

  // A key that runs `onPress` from anywhere in the session, where the
  // platform offers one (Ctrl+Alt+V on Linux); none elsewhere. Kept until
  // the backend ends.
  virtual void grabShowShortcut(std::function<void()> onPress) { (void)onPress; }

  // Start-up failed (a window or the tray could not be made) and the program
  // ends with status 1: tells the user where the platform has a way to (the
  // core writes `message` to standard error as well).
  virtual void tellStartFailure(const std::string& message) { (void)message; }

  // The widget was just hidden with no tray showing the icon: tells the user,
  // once, how to bring it back (a desktop notification where there is one).
  virtual void tellWayBack() {}

  // Shows a desktop notification: the notification service on Linux, the
  // tray icon's balloon (a toast) on Windows. False when the platform has no
  // way to show one now; then nothing else happens.
  virtual bool notify(const DesktopNotice& notice) {
    (void)notice;
    return false;
  }
  // The same, answering once, on the UI thread, whether the desktop took it:
  // a service that may have to be started first answers later. By default
  // notify's answer.
  virtual void notifyAnswered(const DesktopNotice& notice, std::function<void(bool)> answered) {
    answered(notify(notice));
  }
};

struct BackendOptions {
  AppIdentity identity;
  std::span<const std::uint8_t> iconRgba;  // the window icon, 32 × 32 RGBA
  bool automation = false;                 // WebDriver may drive the web views (test builds)
};

// Defined once per backend. Throws std::runtime_error when the platform cannot
// start (no display, no web-view runtime).
std::unique_ptr<Backend> createBackend(BackendHost& host, const BackendOptions& options);

}  // namespace velmorane
