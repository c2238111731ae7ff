#include "lib/host.hpp"

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>

#include "lib/commands.hpp"
#include "lib/data_folder.hpp"
#include "lib/digest.hpp"
#include "lib/notification.hpp"
#include "lib/origin.hpp"
#include "lib/platform_files.hpp"
#include "lib/shell_ops.hpp"
#include "lib/widget_place.hpp"

namespace velmorane {

Host::Host(Setup setup, const BackendFactory& makeBackend) : setup_(std::move(setup)) {
  backend_ = makeBackend(
      *this, BackendOptions{setup_.config.identity, setup_.iconRgba, setup_.automation});
  if (!backend_) throw StartupError("no platform backend");
  postFunction_ = backend_->bridgePostFunction();
  stores_ = std::make_unique<StoreRegistry>(setup_.dataFolder);
  autostart_ = backend_->createAutostart();

  addAppOps(dispatcher_, setup_.config.identity);
  // What the pages word per system, whether the widget has a tray to go
  // to when hidden, and how much larger the desktop's text is.
  dispatcher_.add("app.platform", [this](const CallContext&, const Json&, const Reply& reply) {
    const double textScale = backend_->textScale();
    reply.value(
        Json{{"os", backend_->osName()},
             {"trayIcon", tray_ && tray_->shown()},
             {"textScale", std::isfinite(textScale) ? std::clamp(textScale, 0.5, 4.0) : 1.0}});
  });
  // Where the user's files are, for the About tab, and a way to show them.
  dispatcher_.add("app.data_folder", [this](const CallContext&, const Json&, const Reply& reply) {
    reply.value(std::string(reinterpret_cast<const char*>(setup_.dataFolder.u8string().c_str())));
  });
  dispatcher_.add("app.open_data_folder",
                  [this](const CallContext&, const Json&, const Reply& reply) {
                    // A first run may not have written a file yet; the file manager needs the
                    // folder.
                    std::error_code ignored;
                    std::filesystem::create_directories(setup_.dataFolder, ignored);
                    launchDefaultHandler(folderUri(setup_.dataFolder));
                    reply.value(nullptr);
                  });
  addWindowOps(dispatcher_, *this);
  addWebviewOps(dispatcher_, *this);
  // The widget's page moves the window up while its calendar is open: those
  // places are not where the user put it.
  dispatcher_.add(
      "window.keep_moves", [this](const CallContext& caller, const Json& args, const Reply& reply) {
        auto keep = args.find("keep");
        if (keep == args.end() || !keep->is_boolean())
          throw ArgumentError(
              "invalid args `keep` for command `window.keep_moves`: expected a boolean");
        if (caller.label == "main") {
          keepWidgetMoves_ = keep->get<bool>();
          if (keepWidgetMoves_) {
            if (NativeWindow* main = findWindow("main")) keepWidgetPosition(*main);
          }
        }
        reply.value(nullptr);
      });
  addEventOps(dispatcher_, events_, *this);
  addStoreOps(dispatcher_, *stores_,
              [this](std::function<void()> task) { backend_->post(std::move(task)); });
  addAutostartOps(dispatcher_, *autostart_);
  // The widget's page words the tray's tooltip: today's date and what is due.
  dispatcher_.add("tray.set_tooltip", [this](const CallContext&, const Json& args,
                                             const Reply& reply) {
    auto text = args.find("tooltip");
    if (text == args.end() || !text->is_string() || text->get_ref<const std::string&>().empty() ||
        utf16Length(text->get_ref<const std::string&>()) > kMaxTrayTooltipLength)
      throw ArgumentError(
          "invalid args `tooltip` for command `tray.set_tooltip`: expected a text of 1 to " +
          std::to_string(kMaxTrayTooltipLength) + " characters");
    if (tray_) tray_->setTooltip(text->get<std::string>());
    reply.value(nullptr);
  });
  addCommandOps(dispatcher_, *this);
  // A click on a notification reaches the pages as an event; the widget
  // opens the tasks window for it.
  // The page's tag comes back with the click: what the notice was about.
  addNotificationOps(dispatcher_, [this](const NoticeRequest& request, NoticeAnswer answered) {
    DesktopNotice notice{request.title, request.body,
                         [this, tag = request.tag] {
                           broadcast(kNotificationActivatedEvent,
                                     tag.empty() ? Json(nullptr) : Json(tag));
                         },
                         "Open tasks"};
    notice.stays = true;
    backend_->notifyAnswered(notice, std::move(answered));
  });
}

Host::~Host() {
  ending_ = true;
  tray_.reset();
  windows_.clear();
  // Pending saves are written, and no worker posts to a backend that is gone.
  stores_->shutdown();
}

int Host::run() {
  if (setup_.singleInstance) {
    InstanceClaim claim;
    try {
      // A second start shows the running copy's widget, as the tray does.
      claim = backend_->claimSingleInstance([this] { showMainWindow(); });
    } catch (const std::exception& e) {
      throw StartupError(e.what());
    }
    if (claim.outcome == InstanceClaim::Outcome::handedOver) return 0;
    if (claim.outcome == InstanceClaim::Outcome::unanswered) {
      // A stopped copy or another program on the name would otherwise stop
      // every start without a word: the user decides.
      std::cerr << "velmorane: " << claim.detail << std::endl;
      if (!backend_->askStartAnyway(startAnywayQuestion(setup_.config.identity.productName))) {
        std::cerr << "velmorane: not started, as the user chose" << std::endl;
        return 0;
      }
    }
  }
  try {
    for (const auto& window : setup_.config.windows) {
      if (!window.create) continue;
      if (auto failure = createWindow(withKeptPosition(window.options)))
        throw StartupError(*failure);
    }
    // The set-up step: the tray icon. A failure here is a failed start-up.
    try {
      tray_ = backend_->createTray(traySpec());
    } catch (const std::exception& e) {
      throw StartupError(std::string("the tray icon cannot be created: ") + e.what());
    }
  } catch (const StartupError& e) {
    // A program started from a shortcut has nobody reading its stderr.
    backend_->tellStartFailure(setup_.config.identity.productName + " cannot start: " + e.what());
    throw;
  }
  // The keyboard's way back to the widget from anywhere.
  backend_->grabShowShortcut([this] { showMainWindow(); });
  tellDamagedSettings();
  backend_->run();
  ending_ = true;
  tray_.reset();
  windows_.clear();
  stores_->shutdown();
  return 0;
}

void Host::quit() { backend_->quit(); }

void Host::tellDamagedSettings() {
  // The widget falls back to the defaults without a word, and its user may
  // never open the settings window that says so: a notification tells them,
  // once, since the copy is made only once.
  try {
    const std::size_t id = stores_->open(std::string(kSettingsStore), std::nullopt, false);
    const auto store = stores_->find(id);
    const auto kept = store ? store->keptAs() : std::nullopt;
    if (!kept) return;
    backend_->post(
        [this, notice = damagedSettingsNotice(setup_.config.identity.productName, kept->string())] {
          if (!backend_->notify(notice))
            std::cerr << "velmorane: " << notice.title << ". " << notice.body << std::endl;
        });
  } catch (const std::exception& e) {
    std::cerr << "velmorane: could not look at the settings file: " << e.what() << std::endl;
  }
}

WindowOptions Host::withKeptPosition(WindowOptions options) {
  if (options.label != "main") return options;
  try {
    const auto store = positionStore();
    const std::vector<MonitorInfo> monitors = backend_->monitors();
    if (!store || monitors.empty()) return options;
    Json stored = Json::object();
    for (const auto& key : store->keys()) stored[key] = store->get(key).value_or(nullptr);
    const auto kept = keptPositionFor(stored, monitorArrangement(monitors));
    if (!kept) return options;
    // The window comes up at its configured size; the page fits it after.
    const Size size{static_cast<int>(std::lround(options.width * kept->scale)),
                    static_cast<int>(std::lround(options.height * kept->scale))};
    const Point at = keepOnScreen(kept->physical, size, monitors);
    options.x = static_cast<int>(std::lround(at.x / kept->scale));
    options.y = static_cast<int>(std::lround(at.y / kept->scale));
    options.center = false;
  } catch (const std::exception& e) {
    // A position is a comfort: the widget still opens, where it is configured.
    std::cerr << "velmorane: the widget's position could not be read: " << e.what() << std::endl;
  }
  return options;
}

std::shared_ptr<JsonStore> Host::positionStore() {
  // Saved on the store's worker a second after the last move.
  if (!positionStore_) positionStore_ = stores_->open(kPositionStore, std::chrono::seconds(1));
  return stores_->find(*positionStore_);
}

void Host::keepWidgetPosition(NativeWindow& widget) {
  if (!keepWidgetMoves_ || !widget.isVisible()) return;
  const auto store = positionStore();
  if (!store) return;
  const Point at = widget.outerPosition();
  if (keptWidgetAt_ && keptWidgetAt_->x == at.x && keptWidgetAt_->y == at.y) return;
  const std::vector<MonitorInfo> monitors = backend_->monitors();
  if (monitors.empty()) return;
  const Json value = keptPositionJson({at, widget.scaleFactor()});
  store->set("arrangement " + monitorArrangement(monitors), value);
  store->set("last", value);
  keptWidgetAt_ = at;
  stores_->changed(*positionStore_);
}

void Host::windowMoved(NativeWindow& window) {
  if (ending_ || !openEntryOf(window) || window.label() != "main") return;
  try {
    keepWidgetPosition(window);
  } catch (const std::exception& e) {
    std::cerr << "velmorane: the widget's position could not be kept: " << e.what() << std::endl;
  }
}

void Host::monitorsChanged() {
  if (ending_) return;
  NativeWindow* main = findWindow("main");
  if (!main) return;
  // A monitor taken away may leave the widget where nothing shows it.
  const Point at = main->outerPosition();
  const Point onScreen = keepOnScreen(at, main->outerSize(), backend_->monitors());
  if (onScreen.x != at.x || onScreen.y != at.y) main->setPosition(onScreen);
}

void Host::flushBeforeAbruptEnd() noexcept {
  try {
    stores_->shutdown();
  } catch (...) {
    std::fprintf(stderr, "velmorane: pending saves could not be written\n");
  }
}

void Host::showMainWindow() {
  NativeWindow* main = findWindow("main");
  if (!main) {
    // Closed (the widget is closable) while another window kept the program
    // running: showing it makes it again, as the configuration has it.
    auto config = std::find_if(setup_.config.windows.begin(), setup_.config.windows.end(),
                               [](const WindowConfig& w) { return w.options.label == "main"; });
    if (config == setup_.config.windows.end()) return;
    if (auto failure = createWindow(withKeptPosition(config->options))) {
      std::cerr << "velmorane: the widget could not be made again: " << *failure << std::endl;
      return;
    }
    main = findWindow("main");
    if (!main) return;
  }
  main->unminimize();
  main->show();
  main->setFocus();
}

TraySpec Host::traySpec() {
  TraySpec spec;
  spec.id = "velmorane-tray";
  spec.tooltip = setup_.config.identity.productName;
  spec.iconRgba = setup_.iconRgba;
  spec.menu = {{"show", "Show widget"}, {"", ""}, {"quit", "Quit " + spec.tooltip}};
  spec.onMenuItem = [this](const std::string& id) {
    if (id == "show") showMainWindow();
    if (id == "quit") quit();
  };
  spec.onPrimaryClick = [this] { showMainWindow(); };
  return spec;
}

NativeWindow* Host::findWindow(std::string_view label) {
  for (const auto& entry : windows_) {
    if (!entry.closed && entry.window->label() == label) return entry.window.get();
  }
  return nullptr;
}

std::vector<std::string> Host::windowLabels() const {
  std::vector<std::string> labels;
  for (const auto& entry : windows_) {
    if (!entry.closed) labels.push_back(entry.window->label());
  }
  return labels;
}

std::optional<std::string> Host::createWindow(const WindowOptions& options) {
  if (ending_) return "the application is ending";
  if (!isValidLabel(options.label)) return "invalid window label";
  // Each window costs a web process: only those the configuration knows.
  if (!isKnownLabel(options.label))
    return "no window labelled \"" + options.label + "\" is known to the configuration";
  if (findWindow(options.label))
    return "a window labelled \"" + options.label + "\" already exists";
  if (!isAppOrigin(options.url)) return "windows show the app's own pages only";
  try {
    std::shared_ptr<NativeWindow> window =
        backend_->openWindow(options, bridgeScriptFor(options.label));
    if (!window) return "the window could not be opened";
    windows_.push_back({std::move(window)});
  } catch (const std::exception& e) {
    return std::string("the window could not be opened: ") + e.what();
  }
  return std::nullopt;
}

bool Host::isKnownLabel(const std::string& label) const {
  for (const auto& window : setup_.config.windows) {
    if (window.options.label == label) return true;
  }
  for (const auto& capability : setup_.capabilities) {
    if (std::find(capability.windows.begin(), capability.windows.end(), label) !=
        capability.windows.end())
      return true;
  }
  return false;
}

Host::WindowEntry* Host::openEntryOf(const NativeWindow& window) {
  for (auto& entry : windows_) {
    if (entry.window.get() == &window) return entry.closed ? nullptr : &entry;
  }
  return nullptr;
}

void Host::receive(NativeWindow& window, std::string_view message) {
  WindowEntry* entry = openEntryOf(window);
  if (!entry) return;
  std::weak_ptr<NativeWindow> target = entry->window;
  // The label is the backend's (the channel the message came on) and the
  // address the web view's: nothing the page says decides either.
  CallContext caller{window.label(), window.pageUrl()};
  bridge_.handle(caller, message, [this, target](const Json& id, bool ok, const Json& payload) {
    auto answer = [target, script = settleScript(id, ok, payload)] {
      if (auto w = target.lock()) w->runScript(script);
    };
    // A reply dropped on a worker still answers, from the UI thread.
    if (std::this_thread::get_id() == uiThread_) {
      answer();
    } else {
      backend_->post(std::move(answer));
    }
  });
}

void Host::pageChanged(NativeWindow& window) {
  if (openEntryOf(window)) events_.forget(window.label());
}

void Host::windowClosed(NativeWindow& window) {
  WindowEntry* entry = openEntryOf(window);
  if (!entry) return;
  entry->closed = true;
  events_.forget(window.label());
  if (ending_) return;
  // The window manager may hand the focus anywhere: the widget opened this
  // window, so the keyboard goes back to it.
  if (window.label() != "main") {
    if (NativeWindow* main = findWindow("main"); main && main->isVisible()) main->setFocus();
  }
  const NativeWindow* gone = &window;
  // Freed on the next turn of the loop, not inside the platform's own
  // close handling.
  backend_->post([this, gone] {
    std::erase_if(windows_, [gone](const WindowEntry& e) { return e.window.get() == gone; });
    bool anyOpen = std::any_of(windows_.begin(), windows_.end(),
                               [](const WindowEntry& e) { return !e.closed; });
    if (!anyOpen && !ending_) quit();
  });
}

AssetResponse Host::serve(std::string_view url, const NativeWindow* window) {
  auto path = appOriginRest(url);
  if (!path) {
    AssetResponse missing;
    missing.status = 404;
    missing.contentType = "text/plain";
    missing.body = "not found";
    return missing;
  }
  std::vector<std::string> injected;
  if (window) injected.push_back(cspHashSource(bridgeScriptFor(window->label())));
  return setup_.assets.serve(*path, injected);
}

void Host::broadcast(const std::string& event, const Json& payload) {
  broadcastEvent(events_, *this, event, payload);
}

void Host::deliver(const std::string& label, const std::string& event, const Json& payload) {
  if (NativeWindow* window = findWindow(label)) {
    window->runScript(eventDeliveryScript(event, payload));
  }
}

void Host::hideMainWindow() {
  backend_->post([this] {
    NativeWindow* main = findWindow("main");
    if (!main) return;
    main->hide();
    if (!tray_ || !tray_->shown()) backend_->tellWayBack();
  });
}

void Host::launchDefaultHandler(const std::string& uri) { backend_->openExternal(uri); }

std::string Host::bridgeScriptFor(const std::string& label) const {
  return bridgeScript(label, postFunction_);
}

DesktopNotice damagedSettingsNotice(const std::string& productName, const std::string& keptAs) {
  DesktopNotice notice;
  notice.title = productName + "'s settings could not be read";
  notice.body = productName + " uses its default settings. The file was kept as " + keptAs + ".";
  return notice;
}

StartAnywayQuestion startAnywayQuestion(const std::string& productName) {
  return {productName + " is already running",
          productName + " is already running but is not answering.",
          "Start another copy anyway? Each copy takes in what the other saved before it "
          "saves; where both changed the same thing, the later change is not saved and that "
          "copy says so.",
          "Start anyway", "Don't start"};
}

int runApplication(const EmbeddedContent& content, bool automation,
                   const BackendFactory& makeBackend, bool singleInstance) {
  try {
    AppConfig config = parseAppConfig(content.appConfig);
    AssetServer assets(content.assets, content.inlineHashes, config.policy.shipped);
    std::filesystem::path dataFolder =
        perUserDataFolder(userFolder(UserFolder::Data), config.identity.identifier);
    Host host(
        Host::Setup{std::move(config), parseCapabilityList(content.capabilities), std::move(assets),
                    std::move(dataFolder), content.iconRgba, automation, singleInstance},
        makeBackend);
    return host.run();
  } catch (const std::exception& e) {
    std::cerr << "running the application failed: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace velmorane
