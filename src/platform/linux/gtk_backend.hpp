// The GTK/WebKit backend: the UI loop, the web context shared by the windows,
// the app's scheme, the tray and the desktop's handlers. The rules live in
// the core; this only does what GTK and WebKit must.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/backend.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/notifier.hpp"
#include "platform/linux/show_shortcut.hpp"
#include "platform/linux/single_instance.hpp"

namespace velmorane::gtk {

class WebWindow;

class GtkBackend final : public Backend {
 public:
  // Call after gtk_init.
  GtkBackend(BackendHost& host, const BackendOptions& options);
  ~GtkBackend() override;
  GtkBackend(const GtkBackend&) = delete;
  GtkBackend& operator=(const GtkBackend&) = delete;

  // Backend
  std::string bridgePostFunction() const override;
  std::unique_ptr<NativeWindow> openWindow(const WindowOptions& options,
                                           const std::string& bridgeScript) override;
  void run() override;
  void quit() override;
  void post(std::function<void()> task) override;
  void openExternal(const std::string& url) override;
  std::unique_ptr<TrayIcon> createTray(const TraySpec& spec) override;
  std::unique_ptr<Autostart> createAutostart() override;
  std::string osName() const override { return "linux"; }
  std::vector<MonitorInfo> monitors() const override;
  double textScale() const override;
  InstanceClaim claimSingleInstance(std::function<void()> onAnotherStart) override;
  bool askStartAnyway(const StartAnywayQuestion& question) override;
  void grabShowShortcut(std::function<void()> onPress) override {
    showShortcut_ = std::make_unique<ShowShortcut>(std::move(onPress));
  }
  void tellWayBack() override { notifier_.widgetHiddenWithoutTray(); }
  bool notify(const DesktopNotice& notice) override { return notifier_.notify(notice); }
  void notifyAnswered(const DesktopNotice& notice, std::function<void(bool)> answered) override {
    notifier_.notify(notice, std::move(answered));
  }

  // For the windows.
  BackendHost& host() const { return host_; }
  WebKitWebContext* webContext() const { return context_.get(); }
  WebKitSettings* webSettings() const { return settings_.get(); }
  // The same, painting without accelerated compositing: for windows other
  // than the widget, whose processes then cost far less while open.
  WebKitSettings* secondarySettings() const { return secondarySettings_.get(); }
  GdkPixbuf* icon() const { return icon_.get(); }
  bool automation() const { return automation_; }
  void forget(const WebWindow& window);

 private:
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer self);
  void serve(WebKitURISchemeRequest* request);
  WebWindow* windowOfView(WebKitWebView* view) const;
#ifdef VELMORANE_AUTOMATION
  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer self);
  static WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer self);
  int automationWindows_ = 0;
  bool mainHandedToAutomation_ = false;
#endif

  BackendHost& host_;
  AppIdentity identity_;
  std::unique_ptr<SingleInstance> instance_;
  Notifier notifier_;
  bool automation_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  GObjectPtr<WebKitSettings> secondarySettings_;
  GObjectPtr<GdkPixbuf> icon_;
  std::unique_ptr<GMainLoop, Releaser<g_main_loop_unref>> loop_;
  std::vector<WebWindow*> windows_;  // alive, oldest first; owned by the core
  std::unique_ptr<ShowShortcut> showShortcut_;
};

}  // namespace velmorane::gtk
