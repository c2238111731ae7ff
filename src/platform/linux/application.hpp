// The GTK/WebKit backend: the one application object, owning the web
// context, the windows and the operation table.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/assets.hpp"
#include "lib/autostart.hpp"
#include "lib/bridge.hpp"
#include "lib/config.hpp"
#include "lib/dispatch.hpp"
#include "lib/events.hpp"
#include "lib/shell.hpp"
#include "lib/store.hpp"
#include "platform/linux/command_host.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/way_back.hpp"

namespace velmorane::gtk {

class WebWindow;

struct StartupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Application final : public Shell, public EventSink {
 public:
  Application(AppConfig config, std::vector<Capability> capabilities, bool automation);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Opens the configured windows and runs the event loop; the exit status.
  int run();
  // Ends the event loop with this status, from the loop itself.
  void quit(int status);
  // Runs a task on the main thread; safe from any thread.
  void post(std::function<void()> task);

  // Shell
  ShellWindow* findWindow(std::string_view label) override;
  std::vector<std::string> windowLabels() const override;
  std::optional<std::string> createWindow(const WindowOptions& options) override;

  // EventSink
  void deliver(const std::string& label, const std::string& event, const Json& payload) override;

  // From the windows.
  void handleMessage(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);
  void pageChanged(WebWindow& window);
  void windowDestroyed(WebWindow& window);
  // The tray's way back to the widget: unminimise, show, focus "main".
  void showMainWindow();
  // hide_to_tray: hides "main"; without a tray, the first time, says how to
  // bring it back.
  void hideMainWindow();
  bool trayShown() const;

  WebKitWebContext* webContext() const { return context_.get(); }
  WebKitSettings* webSettings() const { return settings_.get(); }
  GdkPixbuf* icon() const { return icon_.get(); }
  bool automation() const { return automation_; }
  const std::filesystem::path& dataFolder() const { return dataFolder_; }

 private:
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  WebWindow* windowOfView(WebKitWebView* view) const;
#ifdef VELMORANE_AUTOMATION
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer self);
  static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer self);
  int automationWindows_ = 0;
  bool mainHandedToAutomation_ = false;
#endif

  AppConfig config_;
  std::vector<Capability> capabilities_;
  bool automation_;
  std::filesystem::path dataFolder_;
  AssetServer assets_;
  Dispatcher dispatcher_;
  EventHub events_;
  Bridge bridge_{dispatcher_, capabilities_};
  CommandHostLinux commands_{*this};
  StoreRegistry stores_{dataFolder_};
  std::unique_ptr<Autostart> autostart_;
  std::unique_ptr<Tray> tray_;
  WayBackNotice wayBack_;

  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  GObjectPtr<GdkPixbuf> icon_;
  std::unique_ptr<GMainLoop, Releaser<g_main_loop_unref>> loop_;
  std::vector<std::unique_ptr<WebWindow>> windows_;  // oldest first
  int exitStatus_ = 0;
  bool ending_ = false;
};

}  // namespace velmorane::gtk
