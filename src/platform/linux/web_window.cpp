#include "platform/linux/web_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "lib/origin.hpp"
#include "lib/window_shape.hpp"
#include "platform/linux/gtk_backend.hpp"

namespace velmorane::gtk {

namespace {

// How long a move or resize may take a window manager before the answer goes
// out anyway (one that refuses a change never sends its configure event).
constexpr guint kApplyWaitMs = 1000;

// C callbacks must not let an exception through into GLib.
template <typename F>
void guarded(const char* where, F&& f) noexcept {
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorane: %s: %s\n", where, e.what());
  } catch (...) {
    std::fprintf(stderr, "velmorane: %s failed\n", where);
  }
}

GdkRGBA backgroundOf(const WindowOptions& o) {
  if (o.transparent) return {0, 0, 0, 0};
  GdkRGBA color{1, 1, 1, 1};
  if (o.backgroundColor) {
    const std::string& hex = *o.backgroundColor;
    auto channel = [&](std::size_t at) {
      return std::stoi(hex.substr(at, 2), nullptr, 16) / 255.0;
    };
    color = {channel(1), channel(3), channel(5), hex.size() == 9 ? channel(7) : 1.0};
  }
  return color;
}

GObjectPtr<WebKitUserContentManager> contentManagerFor(const std::string& script) {
  auto manager = adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler(manager.get(),
                                                              WebWindow::kHandlerName);
  // Only our own pages get the bridge; the top frame only, since subframes
  // have no business calling the host.
  std::string pattern = std::string(kAppOrigin) + "/*";
  const gchar* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* user =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager.get(), user);
  webkit_user_script_unref(user);
  return manager;
}

}  // namespace

MonitorInfo monitorInfoOf(GdkMonitor* monitor) {
  int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry{}, workArea{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &workArea);
  MonitorInfo info;
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.scaleFactor = s;
  info.position = {geometry.x * s, geometry.y * s};
  info.size = {geometry.width * s, geometry.height * s};
  info.workAreaPosition = {workArea.x * s, workArea.y * s};
  info.workAreaSize = {workArea.width * s, workArea.height * s};
  return info;
}

WebWindow::WebWindow(GtkBackend& backend, const WindowOptions& options,
                     const std::string& bridgeScript)
    : backend_(backend), options_(options) {
  contentManager_ = contentManagerFor(bridgeScript);

  // The hourly chime starts from a timer, with no gesture to unlock audio.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // A web process of its own: when a window closes, its process ends and
  // all of its memory goes back. Pages sharing one process leave what they
  // held behind in it after they close (about 30 MB a round of the tasks and
  // settings windows), and that grows for as long as the program runs. The
  // secondary windows' processes paint without accelerated compositing,
  // which halves what one costs while open. Each view is also given
  // automation of its own in test builds.
  WebKitSettings* settings =
      options_.label == "main" ? backend_.webSettings() : backend_.secondarySettings();
  GtkWidget* view = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", backend_.webContext(), "user-content-manager",
      contentManager_.get(), "settings", settings, "website-policies", policies,
      "is-controlled-by-automation", backend_.automation() ? TRUE : FALSE, nullptr));
  g_object_unref(policies);
  view_ = retain(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  g_object_unref(view);  // the sunk floating ref; view_ holds ours

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = retain(GTK_WINDOW(window));
  GtkWindow* w = window_.get();
  gtk_window_set_title(w, options_.title.c_str());
  if (backend_.icon()) gtk_window_set_icon(w, backend_.icon());
  if (options_.transparent) {
    // Only what the page paints shows: an RGBA visual, no window background.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
  }
  gtk_window_set_decorated(w, options_.decorations);
  gtk_window_set_deletable(w, options_.closable);
  gtk_window_set_default_size(w, options_.width, options_.height);
  applySizeHints({options_.width, options_.height});
  if (options_.x && options_.y) {
    gtk_window_move(w, *options_.x, *options_.y);
  } else if (options_.center) {
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_keep_above(w, options_.alwaysOnTop);
  gtk_window_set_keep_below(w, options_.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(w, options_.skipTaskbar);
  gtk_window_set_skip_pager_hint(w, options_.skipTaskbar);
  gtk_window_set_accept_focus(w, options_.focusable);
  gtk_window_set_focus_on_map(w, options_.focus);
  if (options_.visibleOnAllWorkspaces) gtk_window_stick(w);
  if (options_.maximized) gtk_window_maximize(w);
  if (options_.fullscreen) gtk_window_fullscreen(w);

  GdkRGBA background = backgroundOf(options_);
  webkit_web_view_set_background_color(view_.get(), &background);
  gtk_container_add(GTK_CONTAINER(window), view);

  g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(window, "realize", G_CALLBACK(onRealize), this);
  // Before GtkWindow's own handler, which stops the emission; GDK has the
  // new geometry by then.
  g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(view, "size-allocate", G_CALLBACK(onViewAllocated), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view, "close", G_CALLBACK(onViewClose), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
  std::string signal = std::string("script-message-received::") + kHandlerName;
  g_signal_connect(contentManager_.get(), signal.c_str(), G_CALLBACK(onScriptMessage), this);

  webkit_web_view_load_uri(view_.get(), options_.url.c_str());
  if (options_.visible) {
    gtk_widget_show_all(window);
    if (options_.focus) gtk_window_present(w);
  } else {
    gtk_widget_show(view);
  }
}

WebWindow::~WebWindow() {
  backend_.forget(*this);
  settleWaiters(true);
  g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
  webkit_user_content_manager_unregister_script_message_handler(contentManager_.get(),
                                                                kHandlerName);
}

std::string WebWindow::pageUrl() const {
  const gchar* uri = webkit_web_view_get_uri(view_.get());
  return uri ? uri : "";
}

int WebWindow::scale() const {
  return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_.get())));
}

void WebWindow::show() { gtk_widget_show(GTK_WIDGET(window_.get())); }
void WebWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_.get())); }
void WebWindow::close() { gtk_window_close(window_.get()); }
void WebWindow::minimize() { gtk_window_iconify(window_.get()); }
void WebWindow::unminimize() { gtk_window_deiconify(window_.get()); }
void WebWindow::setFocus() { gtk_window_present(window_.get()); }
void WebWindow::setAlwaysOnTop(bool onTop) { gtk_window_set_keep_above(window_.get(), onTop); }
void WebWindow::setAlwaysOnBottom(bool onBottom) {
  gtk_window_set_keep_below(window_.get(), onBottom);
}

void WebWindow::setPosition(Point physical) {
  double s = scale();
  gtk_window_move(window_.get(), static_cast<int>(std::lround(physical.x / s)),
                  static_cast<int>(std::lround(physical.y / s)));
}

void WebWindow::applySizeHints(Size logical) {
  // A window the user may not resize gets equal minimum and maximum sizes.
  // GTK's own non-resizable mode would size the window by the web view's
  // natural size (200 × 200) instead of the size asked for.
  GdkGeometry geometry{};
  int hints = 0;
  if (!options_.resizable) {
    geometry.min_width = geometry.max_width = logical.width;
    geometry.min_height = geometry.max_height = logical.height;
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else {
    if (options_.minWidth || options_.minHeight) {
      geometry.min_width = options_.minWidth.value_or(1);
      geometry.min_height = options_.minHeight.value_or(1);
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (options_.maxWidth || options_.maxHeight) {
      geometry.max_width = options_.maxWidth.value_or(kMaxWindowLength);
      geometry.max_height = options_.maxHeight.value_or(kMaxWindowLength);
      hints |= GDK_HINT_MAX_SIZE;
    }
  }
  gtk_window_set_geometry_hints(window_.get(), nullptr, &geometry,
                                static_cast<GdkWindowHints>(hints));
}

void WebWindow::setSize(Size logical) {
  applySizeHints(logical);
  gtk_window_resize(window_.get(), logical.width, logical.height);
}

void WebWindow::requestPosition(Point physical, std::function<void()> done) {
  setPosition(physical);
  const double s = scale();
  const Point target{static_cast<int>(std::lround(physical.x / s)),
                     static_cast<int>(std::lround(physical.y / s))};
  whenApplied(
      [this, target] {
        int x = 0, y = 0;
        gtk_window_get_position(window_.get(), &x, &y);
        return x == target.x && y == target.y;
      },
      std::move(done));
}

void WebWindow::requestSize(Size logical, std::function<void()> done) {
  setSize(logical);
  whenApplied(
      [this, logical] {
        GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
        return gdkWindow && gdk_window_get_width(gdkWindow) == logical.width &&
               gdk_window_get_height(gdkWindow) == logical.height;
      },
      std::move(done));
}

void WebWindow::whenApplied(std::function<bool()> applied, std::function<void()> done) {
  // A hidden window takes the change when it is shown; nothing to wait for.
  if (destroyed_ || !gtk_widget_get_mapped(GTK_WIDGET(window_.get())) || applied()) {
    done();
    return;
  }
  waiters_.push_back({std::move(applied), std::move(done), 0});
  waiters_.back().timeout = g_timeout_add(
      kApplyWaitMs,
      [](gpointer self) -> gboolean {
        auto* window = static_cast<WebWindow*>(self);
        const guint source = g_source_get_id(g_main_current_source());
        guarded("geometry wait", [&] {
          auto& list = window->waiters_;
          auto it = std::find_if(list.begin(), list.end(),
                                 [source](const GeometryWaiter& w) { return w.timeout == source; });
          if (it == list.end()) return;
          GeometryWaiter expired = std::move(*it);
          list.erase(it);
          expired.done();
        });
        return G_SOURCE_REMOVE;
      },
      this);
}

void WebWindow::settleWaiters(bool all) {
  for (auto it = waiters_.begin(); it != waiters_.end();) {
    if (all || it->applied()) {
      GeometryWaiter waiter = std::move(*it);
      it = waiters_.erase(it);
      g_source_remove(waiter.timeout);
      waiter.done();
    } else {
      ++it;
    }
  }
}

gboolean WebWindow::onConfigure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  guarded("configure", [&] {
    window->settleWaiters(false);
    window->backend_.host().windowMoved(*window);
  });
  return FALSE;
}

void WebWindow::startDragging() {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (!gdkWindow) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_.get())));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return;
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gdk_window_begin_move_drag_for_device(gdkWindow, pointer, 1, x, y, GDK_CURRENT_TIME);
}

double WebWindow::scaleFactor() const { return scale(); }

Point WebWindow::outerPosition() const {
  int x = 0, y = 0;
  gtk_window_get_position(window_.get(), &x, &y);
  return {x * scale(), y * scale()};
}

Size WebWindow::innerSize() const {
  int width = 0, height = 0;
  gtk_window_get_size(window_.get(), &width, &height);
  return {width * scale(), height * scale()};
}

Size WebWindow::outerSize() const {
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (!gdkWindow) return innerSize();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdkWindow, &frame);
  return {frame.width * scale(), frame.height * scale()};
}

std::optional<MonitorInfo> WebWindow::currentMonitor() const {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  GdkMonitor* monitor = nullptr;
  if (gdkWindow) {
    monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
  } else {
    int x = 0, y = 0;
    gtk_window_get_position(window_.get(), &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (!monitor) return std::nullopt;
  return monitorInfoOf(monitor);
}

bool WebWindow::isVisible() const { return gtk_widget_get_visible(GTK_WIDGET(window_.get())); }

void WebWindow::runScript(const std::string& script) {
  if (destroyed_) return;
  webkit_web_view_evaluate_javascript(view_.get(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void WebWindow::setShape(const WindowShape& shape) {
  shape_ = shape;
  applyShape();
}

void WebWindow::applyShape() {
  if (destroyed_) return;
  GtkWidget* window = GTK_WIDGET(window_.get());
  GtkAllocation view{};
  gtk_widget_get_allocation(GTK_WIDGET(view_.get()), &view);
  // In the window's logical pixels, which is what GDK shapes take.
  const auto rects = shapeRects(shape_, {view.width, view.height});
  if (!rects) {
    gtk_widget_input_shape_combine_region(window, nullptr);
    return;
  }
  std::unique_ptr<cairo_region_t, decltype(&cairo_region_destroy)> region(cairo_region_create(),
                                                                          &cairo_region_destroy);
  for (const Rect& r : *rects) {
    const cairo_rectangle_int_t piece{view.x + r.x, view.y + r.y, r.width, r.height};
    cairo_region_union_rectangle(region.get(), &piece);
  }
  gtk_widget_input_shape_combine_region(window, region.get());
}

void WebWindow::onViewAllocated(GtkWidget*, GdkRectangle*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  guarded("shape", [&] { window->applyShape(); });
}

void WebWindow::onDestroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  guarded("window destroyed", [&] {
    window->destroyed_ = true;
    window->backend_.host().windowClosed(*window);
  });
}

void WebWindow::onRealize(GtkWidget* widget, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // What the window manager offers on the frame's menu and keys.
  const WindowOptions& o = window->options_;
  int functions = GDK_FUNC_MOVE;
  if (o.resizable) functions |= GDK_FUNC_RESIZE;
  if (o.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (o.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (o.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

gboolean WebWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Every frame stays on our origin; anything else would also be a
      // network request, and the program makes none.
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(navigation);
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && isAppOrigin(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Pages open windows through webview.create_webview_window only.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void WebWindow::onViewClose(WebKitWebView*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (!window->destroyed_) gtk_widget_destroy(GTK_WIDGET(window->window_.get()));
}

void WebWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    guarded("page changed", [&] { window->backend_.host().pageChanged(*window); });
  }
}

void WebWindow::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                    gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  guarded("web process ended", [&] { window->backend_.host().pageChanged(*window); });
}

void WebWindow::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  guarded("bridge call", [&] {
    // The window is the one whose content manager the message arrived on.
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    std::string text;
    if (jsc_value_is_string(value)) {
      GCharPtr raw(jsc_value_to_string(value));
      if (raw) text = raw.get();
    }
    window->backend_.host().receive(*window, text);
  });
}

}  // namespace velmorane::gtk
