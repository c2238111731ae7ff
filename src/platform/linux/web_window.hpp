// One top-level GTK window with its web view, its own user content manager
// (which is how a call is known to come from this window) and its bridge.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <list>
#include <string>

#include "lib/backend.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace velmorane::gtk {

// A monitor as the core sees it, in physical pixels.
MonitorInfo monitorInfoOf(GdkMonitor* monitor);

class GtkBackend;

class WebWindow final : public NativeWindow {
 public:
  // The script message channel the bridge posts on.
  static constexpr const char* kHandlerName = "velmorane";

  WebWindow(GtkBackend& backend, const WindowOptions& options, const std::string& bridgeScript);
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const override { return options_.label; }
  WebKitWebView* webView() const { return view_.get(); }
  bool destroyed() const { return destroyed_; }
  std::string pageUrl() const override;

  void show() override;
  void hide() override;
  void close() override;
  void minimize() override;
  void unminimize() override;
  void setFocus() override;
  void setAlwaysOnTop(bool onTop) override;
  void setAlwaysOnBottom(bool onBottom) override;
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
  void runScript(const std::string& script) override;
  void setShape(const WindowShape& shape) override;

 private:
  static void onDestroy(GtkWidget*, gpointer self);
  static void onRealize(GtkWidget*, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onViewClose(WebKitWebView*, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message,
                              gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer self);
  static void onViewAllocated(GtkWidget*, GdkRectangle*, gpointer self);
  void applyShape();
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

  GtkBackend& backend_;
  WindowOptions options_;
  GObjectPtr<GtkWindow> window_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  GObjectPtr<WebKitWebView> view_;
  std::list<GeometryWaiter> waiters_;
  WindowShape shape_;
  bool destroyed_ = false;
};

}  // namespace velmorane::gtk
