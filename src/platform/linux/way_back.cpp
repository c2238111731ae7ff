#include "platform/linux/way_back.hpp"

#include <memory>

namespace velmorane::gtk {

namespace {

constexpr const char* kSummary = "Velmorane is still running";
constexpr const char* kBody =
    "There is no system tray on this desktop. Start Velmorane again to show the widget.";
constexpr int kShowMs = 10000;

}  // namespace

WayBackNotice::WayBackNotice() {
  GError* raw = nullptr;
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
}

WayBackNotice::~WayBackNotice() { g_cancellable_cancel(cancellable_.get()); }

void WayBackNotice::widgetHiddenWithoutTray() {
  if (told_ || !bus_) return;
  told_ = true;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                        g_variant_new_string("com.velmorane.widget"));
  // No service, no notice: the minimise button's title says the same.
  g_dbus_connection_call(
      bus_.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify",
      g_variant_new("(susssasa{sv}i)", "Velmorane", 0u, "", kSummary, kBody, &actions, &hints,
                    kShowMs),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, cancellable_.get(),
      [](GObject* source, GAsyncResult* result, gpointer) {
        GError* failure = nullptr;
        std::unique_ptr<GVariant, Releaser<g_variant_unref>> reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
        GErrorPtr ignored(failure);
      },
      nullptr);
}

}  // namespace velmorane::gtk
