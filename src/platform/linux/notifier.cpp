#include "platform/linux/notifier.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace velmorane::gtk {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kWayBackSummary = "Velmorane is still running";
constexpr const char* kWayBackBody =
    "There is no system tray on this desktop. Start Velmorane again to show the widget.";
constexpr const char* kIconName = "com.velmorane.widget";
constexpr int kShowMs = 10000;
// Long enough for D-Bus to start a service that is installed but not running.
constexpr int kCallTimeoutMs = 25000;
constexpr int kIconSize = 32;
// The action a click on the notification's body invokes.
constexpr const char* kDefaultAction = "default";

using VariantPtr = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;

bool cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// One notice on its way; owns the click action until the id is known.
struct Notifier::Sent {
  Notifier* self;
  DesktopNotice notice;
  std::function<void(bool)> answered;

  void answer(bool shown) {
    if (!answered) return;
    auto run = std::move(answered);
    answered = nullptr;
    run(shown);
  }
};

Notifier::Notifier() {
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus_) return;
  // Any sender: the service's unique name changes when it restarts.
  subscription_ = g_dbus_connection_signal_subscribe(bus_.get(), nullptr, kService, nullptr, kPath,
                                                     nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &Notifier::onSignal, this, nullptr);
  // Another service (or none) may take the name later: its capabilities are
  // asked again before the next notice.
  auto forget = [](GDBusConnection*, const gchar*, gpointer self) {
    static_cast<Notifier*>(self)->capabilitiesKnown_ = false;
  };
  watch_ = g_bus_watch_name_on_connection(
      bus_.get(), kService, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar* name, const gchar*, gpointer self) {
        (void)bus;
        (void)name;
        static_cast<Notifier*>(self)->capabilitiesKnown_ = false;
      },
      forget, this, nullptr);
}

Notifier::~Notifier() {
  g_cancellable_cancel(cancellable_.get());
  if (watch_) g_bus_unwatch_name(watch_);
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void Notifier::setIcon(std::span<const std::uint8_t> rgba) {
  if (rgba.size() == kIconSize * kIconSize * 4) icon_.assign(rgba.begin(), rgba.end());
}

bool Notifier::notify(const DesktopNotice& notice) {
  if (!bus_) return false;
  notify(notice, nullptr);
  return true;
}

void Notifier::notify(const DesktopNotice& notice, std::function<void(bool)> answered) {
  auto sent = std::make_unique<Sent>(Sent{this, notice, std::move(answered)});
  if (!bus_) {
    sent->answer(false);
    return;
  }
  if (capabilitiesKnown_) {
    deliver(sent.release());
    return;
  }
  // Asked first, with auto-start allowed: a service D-Bus starts on demand
  // (stock Xfce's) is running by the time the notice follows, and whether it
  // reads markup decides how the body is written.
  g_dbus_connection_call(
      bus_.get(), kService, kPath, kService, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Sent> call(static_cast<Sent*>(data));
        GError* failure = nullptr;
        VariantPtr reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
        GErrorPtr error(failure);
        // Cancelled means the notifier is gone: touch nothing of it.
        if (cancelled(error.get())) {
          call->answered = nullptr;
          return;
        }
        if (!reply) {
          std::fprintf(stderr, "velmorane: no notification service answered: %s\n",
                       error ? error->message : "no reply");
          call->answer(false);
          return;
        }
        VariantPtr names(g_variant_get_child_value(reply.get(), 0));
        gsize count = 0;
        std::unique_ptr<const gchar*, Releaser<g_free>> list(
            g_variant_get_strv(names.get(), &count));
        bool markup = false;
        for (gsize i = 0; i < count; ++i)
          markup = markup || std::string(list.get()[i]) == "body-markup";
        call->self->bodyMarkup_ = markup;
        call->self->capabilitiesKnown_ = true;
        call->self->deliver(call.release());
      },
      sent.release());
}

void Notifier::deliver(Sent* sent) {
  const DesktopNotice& notice = sent->notice;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (notice.onActivate) {
    g_variant_builder_add(&actions, "s", kDefaultAction);
    g_variant_builder_add(&actions, "s",
                          notice.actionText.empty() ? "Open" : notice.actionText.c_str());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kIconName));
  if (notice.stays) {
    // Critical is what GNOME keeps until dismissed; resident keeps it after
    // a click where the service would otherwise drop it.
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(2));
    g_variant_builder_add(&hints, "{sv}", "resident", g_variant_new_boolean(TRUE));
  }
  if (!icon_.empty()) {
    // The image itself: the icon name alone shows nothing where the program
    // is not installed.
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon_.data(), icon_.size(), 1);
    g_variant_builder_add(
        &hints, "{sv}", "image-data",
        g_variant_new("(iiibii@ay)", kIconSize, kIconSize, kIconSize * 4, TRUE, 8, 4, pixels));
  }
  // A service that reads the body as markup would take a task's "&" or "<" for it.
  GCharPtr body(bodyMarkup_ ? g_markup_escape_text(notice.body.c_str(), -1)
                            : g_strdup(notice.body.c_str()));
  g_dbus_connection_call(
      bus_.get(), kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", "Velmorane", 0u, kIconName, notice.title.c_str(), body.get(),
                    &actions, &hints, notice.stays ? 0 : kShowMs),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Sent> call(static_cast<Sent*>(data));
        GError* failure = nullptr;
        VariantPtr reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
        GErrorPtr error(failure);
        if (cancelled(error.get())) {
          call->answered = nullptr;
          return;
        }
        // Shown only when the service took it: an error or no answer is not.
        if (!reply) {
          std::fprintf(stderr, "velmorane: the notification service refused a notice: %s\n",
                       error ? error->message : "no reply");
          call->answer(false);
          return;
        }
        guint32 id = 0;
        g_variant_get(reply.get(), "(u)", &id);
        if (call->notice.onActivate) call->self->actions_[id] = std::move(call->notice.onActivate);
        call->answer(true);
      },
      sent);
}

void Notifier::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant* parameters, gpointer data) {
  auto* self = static_cast<Notifier*>(data);
  const std::string name = signal;
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    guint32 id = 0;
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    auto found = self->actions_.find(id);
    if (found == self->actions_.end() || std::string(action) != kDefaultAction) return;
    auto run = std::move(found->second);
    self->actions_.erase(found);
    try {
      run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmorane: notification action failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "velmorane: notification action failed\n");
    }
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 id = 0;
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    self->actions_.erase(id);
  }
}

void Notifier::widgetHiddenWithoutTray() {
  if (toldWayBack_) return;
  toldWayBack_ = true;
  // No service, no notice: the minimise button's title says the same.
  notify({kWayBackSummary, kWayBackBody, {}, {}});
}

}  // namespace velmorane::gtk
