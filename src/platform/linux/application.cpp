/*
 * Runs the program on GTK and WebKitGTK. runApplication opens the X11 display, reads the embedded
 * configuration and settles whether another copy is already running; only then does it build
 * Application, whose constructor registers the app's URL scheme and fills the dispatcher before
 * run() opens the first window. After that the main loop drives everything: page loads arrive in
 * serve, page messages in handleMessage, and deferred work through post. Most of these paths look
 * windows up in windows_, and ending_ refuses new windows and deferred removals once shutdown has
 * begun.
 */
#include "platform/linux/application.hpp"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "lib/commands.hpp"
#include "lib/data_folder.hpp"
#include "lib/embedded.hpp"
#include "lib/host.hpp"
#include "lib/origin.hpp"
#include "lib/shell_ops.hpp"
#include "platform/linux/single_instance.hpp"
#include "platform/linux/web_window.hpp"

namespace velmorane::gtk {

namespace {

// Answers one bridge call exactly once. Dropped unanswered (a handler that
// neither answered nor kept its reply), it still answers, with an error,
// so no page waits forever.
class PendingReply {
 public:
  // Takes its own reference to both objects, so the answer can be given long after the message
  // handler has returned.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  // Runs when the last copy of the Reply made in handleMessage is gone, because those copies share
  // this object.
  ~PendingReply() {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_.get(), "no answer");
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(bool ok, const Json& value) {
    answered_ = true;
    if (ok) {
      // A result crosses as one JavaScript string made by replyText, whatever its JSON type.
      auto text = adopt(jsc_value_new_string(context_.get(), replyText(value).c_str()));
      webkit_script_message_reply_return_value(reply_.get(), text.get());
    } else {
      // An error that is already a JSON string is sent as its bare characters; any other value
      // goes through replyText.
      std::string message = value.is_string() ? value.get<std::string>() : replyText(value);
      webkit_script_message_reply_return_error_message(reply_.get(), message.c_str());
    }
  }

 private:
  std::unique_ptr<WebKitScriptMessageReply, Releaser<webkit_script_message_reply_unref>> reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

// The pixels are not copied, so the embedded image must outlive the pixbuf. Each pixel takes four
// bytes and rows have no padding: an icon 32 pixels wide would have rows of 128 bytes. The result
// can be null, which the constructor checks.
GObjectPtr<GdkPixbuf> iconPixbuf() {
  auto rgba = embedded::iconRgba();
  GBytesPtr bytes(g_bytes_new_static(rgba.data(), rgba.size()));
  return adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                         embedded::kIconSize, embedded::kIconSize,
                                         embedded::kIconSize * 4));
}

// Without a home folder the program still runs; only launch at login fails.
std::unique_ptr<Autostart> xdgAutostart() {
  try {
    return std::make_unique<XdgAutostart>(defaultAutostartFolder(), runningExecutable());
  } catch (const std::exception& e) {
    return std::make_unique<UnavailableAutostart>(e.what());
  }
}

PolicyDirectives shippedPolicy(const AppConfig& config) { return config.policy.shipped; }

}  // namespace

// Members are initialised in the order the class declares them, so config_ is filled before the
// data folder and the assets read it. They must read config_ and not the parameter, which has been
// moved from by then.
Application::Application(AppConfig config, std::vector<Capability> capabilities, bool automation)
    : config_(std::move(config)),
      capabilities_(std::move(capabilities)),
      automation_(automation),
      dataFolder_(perUserDataFolder(g_get_user_data_dir(), config_.identity.identifier)),
      assets_(embedded::assets(), embedded::inlineHashes(), shippedPolicy(config_)),
      autostart_(xdgAutostart()),
      loop_(g_main_loop_new(nullptr, FALSE)) {
  // Nothing of the pages is kept on disk: the store lives in the host.
  context_ = adopt(webkit_web_context_new_ephemeral());
  // This model keeps caching to a minimum, which suits pages served from the program's own memory.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  std::string scheme(kAppScheme);
  // Registered before any window exists, so the first page load already finds its handler. The
  // handler gets a bare `this`, so the Application must outlive the requests.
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

  settings_ = adopt(webkit_settings_new());
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);
  webkit_settings_set_enable_developer_extras(settings_.get(), FALSE);
  // Pages may start sound or video without a click first.
  webkit_settings_set_media_playback_requires_user_gesture(settings_.get(), FALSE);
  if (automation_)
    webkit_settings_set_enable_write_console_messages_to_stdout(settings_.get(), TRUE);

  icon_ = iconPixbuf();
  if (!icon_) throw StartupError("the window icon cannot be made from the embedded image");
  gtk_window_set_default_icon(icon_.get());

  addAppOps(dispatcher_, config_.identity);
  // What the pages word differently per platform, and whether the widget has
  // a tray to go to when hidden.
  dispatcher_.add("app.platform", [this](const CallContext&, const Json&, const Reply& reply) {
    // Asked on each call and not once here, because tray_ is still null while this constructor
    // runs.
    reply.value(Json{{"os", "linux"}, {"trayIcon", trayShown()}});
  });
  addWindowOps(dispatcher_, *this);
  addWebviewOps(dispatcher_, *this);
  addEventOps(dispatcher_, events_, *this);

  // The store operations get post as their way to run a task on the main thread.
  addStoreOps(dispatcher_, stores_, [this](std::function<void()> task) { post(std::move(task)); });
  addAutostartOps(dispatcher_, *autostart_);
  addCommandOps(dispatcher_, commands_);
}

// Matters most when run() throws and leaves windows open. With ending_ set first, a window that
// reports its end through windowDestroyed posts no task that would later use a dead Application,
// and clearing the list here happens while the other members are still alive.
Application::~Application() {
  ending_ = true;
  windows_.clear();
}

int Application::run() {
  for (const auto& window : config_.windows) {
    if (!window.create) continue;
    // createWindow returns the text of a failure and nothing on success, so a filled result ends
    // the start-up.
    if (auto failure = createWindow(window.options)) throw StartupError(*failure);
  }
  // The set-up step: the tray icon. A failure here is a failed start-up.
  try {
    tray_ = std::make_unique<Tray>(
        embedded::iconRgba(), [this] { showMainWindow(); }, [this] { quit(0); });
  } catch (const std::exception& e) {
    throw StartupError(std::string("the tray icon cannot be created: ") + e.what());
  }
  g_main_loop_run(loop_.get());
  // Set before the windows go, so that their end posts nothing to a loop that no longer runs. The
  // tray goes first because its callbacks act on the windows and the loop; the stores shut down
  // after the windows are gone.
  ending_ = true;
  tray_.reset();
  windows_.clear();
  stores_.shutdown();
  return exitStatus_;
}

// Used by the tray and by the single-instance callback in runApplication. Does nothing when no
// live window is labelled "main".
void Application::showMainWindow() {
  ShellWindow* main = findWindow("main");
  if (!main) return;
  main->unminimize();
  main->show();
  main->setFocus();
}

void Application::hideMainWindow() {
  ShellWindow* main = findWindow("main");
  if (!main) return;
  main->hide();
  if (!trayShown()) wayBack_.widgetHiddenWithoutTray();
}

// False until run() has created the tray, and also when the tray exists but reports that it is not
// shown.
bool Application::trayShown() const { return tray_ && tray_->shown(); }

// Goes through post because quitting a loop that has not started has no effect: a request made
// before g_main_loop_run waits in the queue and still ends the program. If several are posted, the
// last one to run sets the status.
void Application::quit(int status) {
  post([this, status] {
    exitStatus_ = status;
    g_main_loop_quit(loop_.get());
  });
}

// GLib carries only a pointer, so the task moves to the heap. The destroy callback frees it after
// the run, and also if the source is dropped without running. Default priority keeps tasks from
// waiting behind idle work such as redrawing.
void Application::post(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // An exception must not unwind through GLib's C frames, so it is reported and ends here.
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

// A destroyed window stays in windows_ until its posted removal runs, so it is skipped here and
// its label is free at once. The pointer stays owned by the list; look it up again rather than
// keep it across turns of the loop.
ShellWindow* Application::findWindow(std::string_view label) {
  for (const auto& w : windows_) {
    if (!w->destroyed() && w->label() == label) return w.get();
  }
  return nullptr;
}

std::vector<std::string> Application::windowLabels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) {
    if (!w->destroyed()) labels.push_back(w->label());
  }
  return labels;
}

// Returns the reason for a refusal, or nothing when the window was made. Pages can ask for windows
// too, so the label and address are checked here for every caller.
std::optional<std::string> Application::createWindow(const WindowOptions& options) {
  if (ending_) return "the application is ending";
  if (!isValidLabel(options.label)) return "invalid window label";
  if (findWindow(options.label))
    return "a window labelled \"" + options.label + "\" already exists";
  if (!isAppOrigin(options.url)) return "windows show the app's own pages only";
  // The first live window in the list lends its web view to the new one; this stays null when
  // there is none.
  WebKitWebView* related = nullptr;
  for (const auto& w : windows_) {
    if (!w->destroyed()) {
      related = w->webView();
      break;
    }
  }
  // The window joins the list only after its constructor returns, so findWindow and windowOfView
  // cannot see it before then.
  windows_.push_back(std::make_unique<WebWindow>(*this, options, related));
  return std::nullopt;
}

// An event for a window that is gone is dropped silently. The cast holds because windows_ contains
// nothing but WebWindow objects.
void Application::deliver(const std::string& label, const std::string& event, const Json& payload) {
  auto* window = static_cast<WebWindow*>(findWindow(label));
  if (!window) return;
  std::string script = eventDeliveryScript(event, payload);
  // No callback is given, so a script error in the page is not reported back here.
  webkit_web_view_evaluate_javascript(window->webView(), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void Application::handleMessage(WebWindow& window, JSCValue* message,
                                WebKitScriptMessageReply* reply) {
  // Shared because a std::function must be copyable: each copy of the Reply keeps the same pending
  // answer alive.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  Reply answer([pending](bool ok, const Json& value) { pending->answer(ok, value); });
  std::string text;
  // A message that is not a string leaves the text empty and still goes to the bridge, so it takes
  // the same path to an answer.
  if (jsc_value_is_string(message)) {
    GCharPtr raw(jsc_value_to_string(message));
    if (raw) text = raw.get();
  }
  // The label comes from the content manager the message arrived on and the
  // address from the web view itself: nothing the page says decides either.
  CallContext caller{window.label(), window.pageUrl()};
  bridge_.handle(caller, text, answer);
}

// Clears the event hub's record for this label, so a new page does not inherit that of the page
// before it.
void Application::pageChanged(WebWindow& window) { events_.forget(window.label()); }

void Application::windowDestroyed(WebWindow& window) {
  events_.forget(window.label());
  if (ending_) return;
  // The pointer serves as identity, not the label. If "a" is destroyed and a new "a" is created
  // before the task runs, both are in the list, and only the old one may be erased.
  WebWindow* gone = &window;
  // Freed from the loop, not inside GTK's destroy emission.
  post([this, gone] {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [gone](const auto& w) { return w.get() == gone; });
    if (it != windows_.end()) windows_.erase(it);
    // Hidden windows still count, since they stay in the list; the program ends when the last
    // window has been destroyed.
    if (windows_.empty()) quit(0);
  });
}

WebWindow* Application::windowOfView(WebKitWebView* view) const {
  for (const auto& w : windows_) {
    if (w->webView() == view) return w.get();
  }
  return nullptr;
}

// Called from WebKit's C code, which no exception may cross. Finishing the request with an error
// also keeps the load from hanging.
void Application::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  try {
    static_cast<Application*>(self)->serve(request);
  } catch (const std::exception& e) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "%s", e.what()));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

void Application::serve(WebKitURISchemeRequest* request) {
  std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!isAppOrigin(uri)) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  std::vector<std::string> injected;
  // The hash belongs to the window that asks, so a view found in no window gets none.
  if (WebWindow* window = windowOfView(webkit_uri_scheme_request_get_web_view(request))) {
    injected.push_back(window->bridgeHash());
  }
  // Only what follows the origin is looked up: kAppOrigin + "/index.html" becomes "/index.html".
  AssetResponse response = assets_.serve(uri.substr(kAppOrigin.size()), injected);
  // A missing asset fails the load itself; any other status is sent on with its body.
  if (response.status == 404) {
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The body moves to the heap because WebKit may read the stream after this function returns. The
  // bytes point into the string without copying it, and the last reference to them deletes it.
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
void Application::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Velmorane");
  webkit_application_info_set_version(info, 1, 0, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Connected here because the session object first becomes available in this signal.
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), self);
}

// The session's first browsing context is the widget; later requests (a new
// window from the test) get a plain window of our origin.
WebKitWebView* Application::onAutomationCreateWebView(WebKitAutomationSession*, gpointer self) {
  auto* app = static_cast<Application*>(self);
  try {
    if (!app->mainHandedToAutomation_) {
      if (auto* main = static_cast<WebWindow*>(app->findWindow("main"))) {
        // Set only once "main" was really found; otherwise this request gets a plain window and a
        // later one can still receive the widget.
        app->mainHandedToAutomation_ = true;
        return main->webView();
      }
    }
    WindowOptions options;
    // The counter rises before use, so the labels run "automation-1", "automation-2", and a failed
    // attempt uses up its number.
    options.label = "automation-" + std::to_string(++app->automationWindows_);
    options.url = std::string(kAppOrigin) + "/index.html";
    // A filled result means failure, and null tells the session that there is no view.
    if (app->createWindow(options)) return nullptr;
    return static_cast<WebWindow*>(app->findWindow(options.label))->webView();
  } catch (...) {
    return nullptr;
  }
}
#endif

}  // namespace velmorane::gtk

namespace velmorane {

int runApplication(int argc, char** argv) {
  bool automation = false;
  bool singleInstance = true;
#ifdef VELMORANE_AUTOMATION
  // Test runs start many copies in a row; the hand-over test opts back in.
  bool optedIn = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") automation = true;
    if (std::string_view(argv[i]) == "--single-instance") optedIn = true;
  }
  // With no flags this is true, with --automation alone false, and with both flags true again.
  singleInstance = !automation || optedIn;
#else
  // The shipped program reads no command line.
  (void)argc;
  (void)argv;
#endif
  try {
    // Keep-above and global positions need X11; Wayland offers neither.
    gdk_set_allowed_backends("x11");
    // GTK gets no arguments, so it takes no options from the command line either.
    if (!gtk_init_check(nullptr, nullptr)) throw gtk::StartupError("cannot open the X11 display");
    AppConfig config = parseAppConfig(embedded::appConfig());
    std::vector<Capability> capabilities;
    Json list = Json::parse(embedded::capabilities());
    // parseCapability takes text, so each entry of the parsed list is written out again before it
    // is handed over.
    for (const auto& item : list) capabilities.push_back(parseCapability(item.dump()));
    // The callback below captures this variable by reference, so it sees the value set later. A
    // request to show the widget that comes before the Application exists finds null and is
    // ignored.
    gtk::Application* running = nullptr;
    std::optional<gtk::SingleInstance> instance;
    if (singleInstance) {
      instance.emplace(config.identity.identifier, [&running] {
        if (running) running->showMainWindow();
      });
      // Another copy has taken over, which counts as success. This is settled before the
      // Application is built, so a second copy opens no window and no store.
      if (instance->outcome() == gtk::SingleInstance::Outcome::handedOver) return 0;
      if (instance->outcome() == gtk::SingleInstance::Outcome::unanswered)
        throw gtk::StartupError(instance->failure());
    }
    // Moves config away, so the identifier had to be used above this line.
    gtk::Application app(std::move(config), std::move(capabilities), automation);
    running = &app;
    return app.run();
  } catch (const std::exception& e) {
    // Every std::exception from start-up or run(), StartupError included, ends here as one line on
    // stderr and exit status 1.
    std::cerr << "running the application failed: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace velmorane
