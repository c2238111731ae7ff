// The host core: every rule of the native host that is the same on every
// platform. It owns the operation table, the events between windows, the
// bridge, the stores, launch at login, the window set and the tray's
// actions; a Backend (src/platform/<name>/) only does what its platform must.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/assets.hpp"
#include "lib/autostart.hpp"
#include "lib/backend.hpp"
#include "lib/bridge.hpp"
#include "lib/config.hpp"
#include "lib/dispatch.hpp"
#include "lib/events.hpp"
#include "lib/store.hpp"

namespace velmorane {

struct StartupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using BackendFactory =
    std::function<std::unique_ptr<Backend>(BackendHost& host, const BackendOptions& options)>;

// What the build puts in the executable, as the host needs it.
struct EmbeddedContent {
  AssetTable assets;
  std::span<const InlineHashes> inlineHashes;
  std::string_view appConfig;     // checked by the build, parsed again here
  std::string_view capabilities;  // a JSON array of capability files
  std::span<const std::uint8_t> iconRgba;
};

// The settings' store file, which the host looks at before any page.
inline constexpr std::string_view kSettingsStore = "settings.json";

// The notification when settings.json was kept aside at start.
DesktopNotice damagedSettingsNotice(const std::string& productName, const std::string& keptAs);

// What a start asks when the session's running copy does not answer.
StartAnywayQuestion startAnywayQuestion(const std::string& productName);

// Process entry: builds the host from the embedded configuration and runs it.
// A start-up failure is written to standard error and gives status 1.
// `singleInstance` off lets a copy run beside another (test runs).
int runApplication(const EmbeddedContent& content, bool automation,
                   const BackendFactory& makeBackend, bool singleInstance = true);

class Host final : public BackendHost, private EventSink, private CommandHost {
 public:
  struct Setup {
    AppConfig config;
    std::vector<Capability> capabilities;
    AssetServer assets;
    std::filesystem::path dataFolder;  // where the stores live
    std::span<const std::uint8_t> iconRgba;
    bool automation = false;
    bool singleInstance = true;  // one copy per session (test runs opt out)
  };

  // Call on the UI thread; the backend is made here and lives as long as the host.
  Host(Setup setup, const BackendFactory& makeBackend);
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Hands over to a running copy, or opens the configured windows and the
  // tray and runs the loop until the program ends. Returns the exit status
  // (0). Throws StartupError.
  int run();
  // Ends the loop with status 0: quit_app, the tray's Quit, the last window.
  void quit() override;
  // The way back to the widget: unminimise, show and focus "main", made
  // again from the configuration when it was closed.
  void showMainWindow();
  // The tray icon the host asks its backend for.
  TraySpec traySpec();

  const Dispatcher& dispatcher() const { return dispatcher_; }
  const EventHub& events() const { return events_; }

  // BackendHost
  NativeWindow* findWindow(std::string_view label) override;
  std::vector<std::string> windowLabels() const override;
  std::optional<std::string> createWindow(const WindowOptions& options) override;
  void receive(NativeWindow& window, std::string_view message) override;
  void pageChanged(NativeWindow& window) override;
  void windowClosed(NativeWindow& window) override;
  void windowMoved(NativeWindow& window) override;
  void monitorsChanged() override;
  AssetResponse serve(std::string_view url, const NativeWindow* window) override;
  void broadcast(const std::string& event, const Json& payload) override;
  void flushBeforeAbruptEnd() noexcept override;

 private:
  struct WindowEntry {
    std::shared_ptr<NativeWindow> window;
    bool closed = false;  // gone on screen, freed on the next turn of the loop
  };

  // EventSink
  void deliver(const std::string& label, const std::string& event, const Json& payload) override;
  // CommandHost
  void hideMainWindow() override;
  void launchDefaultHandler(const std::string& uri) override;

  WindowEntry* openEntryOf(const NativeWindow& window);
  // Tells the user, by a desktop notification, that settings.json was kept
  // aside as damaged and the defaults are in use.
  void tellDamagedSettings();
  // A label of the configured windows or of a capability's window list.
  bool isKnownLabel(const std::string& label) const;
  std::string bridgeScriptFor(const std::string& label) const;
  // The widget's options with its kept position, on screen, when there is one.
  WindowOptions withKeptPosition(WindowOptions options);
  // The store of the widget's kept positions, opened on first use.
  std::shared_ptr<JsonStore> positionStore();
  // Keeps where the widget is now, for the monitors there are now.
  void keepWidgetPosition(NativeWindow& widget);

  Setup setup_;
  const std::thread::id uiThread_ = std::this_thread::get_id();
  std::unique_ptr<Backend> backend_;
  std::string postFunction_;
  Dispatcher dispatcher_;
  EventHub events_;
  Bridge bridge_{dispatcher_, setup_.capabilities};
  std::unique_ptr<StoreRegistry> stores_;
  std::unique_ptr<Autostart> autostart_;
  std::vector<WindowEntry> windows_;  // oldest first
  std::unique_ptr<TrayIcon> tray_;
  bool ending_ = false;
  std::optional<std::size_t> positionStore_;
  // Off while the widget's page moves it for a while (its calendar open).
  bool keepWidgetMoves_ = true;
  std::optional<Point> keptWidgetAt_;
};

}  // namespace velmorane
