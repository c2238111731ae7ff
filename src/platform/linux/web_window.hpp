// One top-level GTK window with its web view, its own user content manager
// (which is how a call is known to come from this window) and its bridge.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <list>
#include <string>

#include "lib/shell.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace velmorane::gtk {

class Application;

class WebWindow final : public ShellWindow {
 public:
  // related: a web view whose web process the new view shares, or null.
  WebWindow(Application& app, const WindowOptions& options, WebKitWebView* related);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const override { return options_.label; }
  WebKitWebView* webView() const { return view_.get(); }
  // The policy hash source of the bridge script injected into this window's pages.
  const std::string& bridgeHash() const { return bridgeHash_; }
  bool destroyed() const { return destroyed_; }
  // The address of the page shown now ("" before the first load).
  std::string pageUrl() const;

  void show() override;
  void hide() override;
  void close() override;
  void minimize() override;
  void unminimize() override;
  void setFocus() override;
  void setAlwaysOnTop(bool onTop) override;
  void setPosition(Point physical) override;
  void setSize(Size logical) override;
  void requestPosition(Point physical, std::function<void()> done) override;
  void requestSize(Size logical, std::function<void()> done) override;
  void startDragging() override;
  double scaleFactor() const override;
  Point outerPosition() const override;
  Size innerSize() const override;
  Size outerSize() const override;
  std::optional<MonitorInfo> currentMonitor() const override;
  bool isVisible() const override;

 private:
  static void onDestroy(GtkWidget*, gpointer self);
  static void onRealize(GtkWidget*, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onViewClose(WebKitWebView*, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer self);
  int scale() const;
  void applySizeHints(Size logical);
  // Calls `done` once `applied` holds after a configure event, or after a
  // bounded wait when the window manager never applies the change.
  void whenApplied(std::function<bool()> applied, std::function<void()> done);
  void settleWaiters(bool all);

  struct GeometryWaiter {
    std::function<bool()> applied;
    std::function<void()> done;
    guint timeout = 0;
  };

  Application& app_;
  WindowOptions options_;
  std::string bridgeHash_;
  GObjectPtr<GtkWindow> window_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  GObjectPtr<WebKitWebView> view_;
  std::list<GeometryWaiter> waiters_;
  bool destroyed_ = false;
};

}  // namespace velmorane::gtk
