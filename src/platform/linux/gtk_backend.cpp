#include "platform/linux/gtk_backend.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "lib/events.hpp"
#include "lib/origin.hpp"
#include "lib/platform_files.hpp"
#include "platform/linux/clock_watch.hpp"
#include "platform/linux/tray.hpp"
#include "platform/linux/web_window.hpp"
#include "scripts/gtk_bridge_post.hpp"

namespace velmorane {

std::unique_ptr<Backend> createBackend(BackendHost& host, const BackendOptions& options) {
  // Keep-above and global positions need X11; Wayland offers neither.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("cannot open the X11 display");
  return std::make_unique<gtk::GtkBackend>(host, options);
}

}  // namespace velmorane

namespace velmorane::gtk {

namespace {

GObjectPtr<GdkPixbuf> iconPixbuf(std::span<const std::uint8_t> rgba) {
  constexpr int kSize = 32;
  if (rgba.size() != kSize * kSize * 4) return nullptr;
  GBytesPtr bytes(g_bytes_new(rgba.data(), rgba.size()));
  return adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize, kSize * 4));
}

// The host to flush when the X connection is lost, and GDK's handler, which
// ends the process after us.
BackendHost* hostToFlush = nullptr;
XIOErrorHandler gdkIoErrorHandler = nullptr;

int onLostDisplay(Display* display) {
  // Not a signal handler: Xlib calls this on the main thread, so writing
  // files here is safe. GDK's handler then ends the process.
  if (hostToFlush) hostToFlush->flushBeforeAbruptEnd();
  return gdkIoErrorHandler ? gdkIoErrorHandler(display) : 0;
}

void finishNotFound(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

GtkBackend::GtkBackend(BackendHost& host, const BackendOptions& options)
    : host_(host),
      identity_(options.identity),
      automation_(options.automation),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  // Nothing of the pages is kept on disk: the store lives in the host.
  context_ = adopt(webkit_web_context_new_ephemeral());
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), onSchemeRequest, this,
                                         nullptr);
  // Secure and CORS-enabled: module scripts and crypto.randomUUID need both.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
#ifdef VELMORANE_AUTOMATION
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(onAutomationStarted), this);
  }
#endif

  auto pageSettings = [this] {
    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
    if (automation_)
      webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
    return settings;
  };
  settings_ = pageSettings();
  // A web process with accelerated compositing carries a GL context and its
  // buffers (about 40 MB here); the settings and tasks pages do not need it.
  secondarySettings_ = pageSettings();
  webkit_settings_set_hardware_acceleration_policy(secondarySettings_.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  icon_ = iconPixbuf(options.iconRgba);
  if (!icon_) throw std::runtime_error("the window icon cannot be made from the embedded image");
  gtk_window_set_default_icon(icon_.get());
  notifier_.setIcon(options.iconRgba);

  if (GdkDisplay* display = gdk_display_get_default()) {
    g_signal_connect(display, "monitor-added", G_CALLBACK(onMonitorsChanged), this);
    g_signal_connect(display, "monitor-removed", G_CALLBACK(onMonitorsChanged), this);
  }
}

GtkBackend::~GtkBackend() {
  if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
  if (GdkDisplay* display = gdk_display_get_default())
    g_signal_handlers_disconnect_by_data(display, this);
}

std::vector<MonitorInfo> GtkBackend::monitors() const {
  std::vector<MonitorInfo> list;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return list;
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
      list.push_back(monitorInfoOf(monitor));
  return list;
}

double GtkBackend::textScale() const {
  // The resolution fonts are set at: 96 dpi times the text scaling factor
  // (Xft/DPI, GDK_DPI_SCALE), which WebKit zooms its pages by.
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

void GtkBackend::onMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  // After GDK has the new geometry of every monitor, not in between.
  backend->post([backend] { backend->host_.monitorsChanged(); });
}

std::string GtkBackend::bridgePostFunction() const {
  return "(" + std::string(scripts::kGtkBridgePost) + ")(\"" +
         std::string(WebWindow::kHandlerName) + "\")";
}

std::unique_ptr<NativeWindow> GtkBackend::openWindow(const WindowOptions& options,
                                                     const std::string& bridgeScript) {
  auto window = std::make_unique<WebWindow>(*this, options, bridgeScript);
  windows_.push_back(window.get());
  return window;
}

void GtkBackend::forget(const WebWindow& window) { std::erase(windows_, &window); }

void GtkBackend::run() {
  // Resume, clock steps and zone changes: every page reads the time again.
  ClockWatch clockWatch([this] { host_.broadcast(kClockChangedEvent, nullptr); });
  // A logout's SIGTERM, Ctrl+C and a closed terminal end the program as
  // quit_app does: the loop ends and the core writes pending saves. GLib
  // calls these from the loop, not from the signal handler.
  guint signalSources[3] = {};
  int index = 0;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    signalSources[index++] = g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<GtkBackend*>(self)->quit();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  hostToFlush = &host_;
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    gdkIoErrorHandler = XSetIOErrorHandler(onLostDisplay);
  }
  g_main_loop_run(loop_.get());
  for (guint source : signalSources) g_source_remove(source);
  hostToFlush = nullptr;
}

void GtkBackend::quit() {
  post([this] { g_main_loop_quit(loop_.get()); });
}

void GtkBackend::post(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "velmorane: posted task failed: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "velmorane: posted task failed\n");
        }
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkBackend::openExternal(const std::string& url) {
  // GIO starts the desktop's handler for the address directly: no shell ever
  // sees the text. A failure is ignored, as the command's answer is null anyway.
  GError* raw = nullptr;
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw);
  GErrorPtr error(raw);
}

std::unique_ptr<TrayIcon> GtkBackend::createTray(const TraySpec& spec) {
  return std::make_unique<Tray>(spec);
}

std::unique_ptr<Autostart> GtkBackend::createAutostart() {
  // Without a home folder the program still runs; only launch at login fails.
  try {
    return std::make_unique<XdgAutostart>(userFolder(UserFolder::Config) / "autostart",
                                          executablePath());
  } catch (const std::exception& e) {
    return std::make_unique<UnavailableAutostart>(e.what());
  }
}

InstanceClaim GtkBackend::claimSingleInstance(std::function<void()> onAnotherStart) {
  instance_ = std::make_unique<SingleInstance>(identity_.identifier, std::move(onAnotherStart));
  switch (instance_->outcome()) {
    case SingleInstance::Outcome::handedOver:
      return {InstanceClaim::Outcome::handedOver, {}};
    case SingleInstance::Outcome::unanswered:
      return {InstanceClaim::Outcome::unanswered, instance_->failure()};
    default:
      return {};
  }
}

bool GtkBackend::askStartAnyway(const StartAnywayQuestion& question) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_NONE, "%s", question.message.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                           question.detail.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  if (icon_) gtk_window_set_icon(GTK_WINDOW(dialog), icon_.get());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  const std::string dontStart = "_" + question.dontStart;
  const std::string startAnyway = "_" + question.startAnyway;
  gtk_dialog_add_button(GTK_DIALOG(dialog), dontStart.c_str(), GTK_RESPONSE_REJECT);
  gtk_dialog_add_button(GTK_DIALOG(dialog), startAnyway.c_str(), GTK_RESPONSE_ACCEPT);
  // Two copies can overwrite each other's saves: not starting is the default.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_ACCEPT;
}

WebWindow* GtkBackend::windowOfView(WebKitWebView* view) const {
  for (WebWindow* w : windows_) {
    if (w->webView() == view) return w;
  }
  return nullptr;
}

void GtkBackend::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  try {
    static_cast<GtkBackend*>(self)->serve(request);
  } catch (const std::exception& e) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what()));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

void GtkBackend::serve(WebKitURISchemeRequest* request) {
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  const WebWindow* window = windowOfView(webkit_uri_scheme_request_get_web_view(request));
  AssetResponse response = host_.serve(uri ? uri : "", window);
  if (response.status == 404) {
    finishNotFound(request);
    return;
  }
  auto* body = new std::string(std::move(response.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto answer = adopt(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  webkit_uri_scheme_response_set_content_type(answer.get(), response.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (response.contentSecurityPolicy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                response.contentSecurityPolicy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

#ifdef VELMORANE_AUTOMATION
void GtkBackend::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(backend->identity_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, backend->identity_.productName.c_str());
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), self);
}

// The session's first browsing context is the widget; later requests (a new
// window from the test) get a plain window of our origin.
WebKitWebView* GtkBackend::onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  try {
    if (!backend->mainHandedToAutomation_) {
      // Every window of this process is one of ours.
      if (auto* main = static_cast<WebWindow*>(backend->host_.findWindow("main"))) {
        backend->mainHandedToAutomation_ = true;
        return main->webView();
      }
    }
    WindowOptions options;
    options.label = "automation-" + std::to_string(++backend->automationWindows_);
    options.url = std::string(kAppOrigin) + "/index.html";
    if (backend->host_.createWindow(options)) return nullptr;
    return static_cast<WebWindow*>(backend->host_.findWindow(options.label))->webView();
  } catch (...) {
    return nullptr;
  }
}
#endif

}  // namespace velmorane::gtk
