// Desktop notifications through org.freedesktop.Notifications on the session
// bus: the reminders, the store's notices, and the way back to a widget
// hidden where no tray holds the icon (starting the program again shows it).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "lib/backend.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace velmorane::gtk {

class Notifier {
 public:
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // The image the notices carry: 32 × 32 RGBA.
  void setIcon(std::span<const std::uint8_t> rgba);

  // Sends the notification; false without a session bus. A missing service
  // fails quietly later: the caller has no better way to tell the user.
  bool notify(const DesktopNotice& notice);
  // Sends it, D-Bus starting the service when it is installed but not
  // running, and answers once on the UI thread whether the service accepted
  // it (false: no bus, no service, an error, no answer in time). Not
  // answered when the notifier goes first.
  void notify(const DesktopNotice& notice, std::function<void(bool)> answered);

  // The widget was just hidden while no tray shows the icon. Sends the notice
  // once per run.
  void widgetHiddenWithoutTray();

 private:
  struct Sent;
  // Sends the Notify call for `sent`, which it then owns.
  void deliver(Sent* sent);
  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* signal, GVariant* parameters, gpointer self);

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  guint subscription_ = 0;
  // What a click on a shown notification runs, by the service's id.
  std::map<guint32, std::function<void()>> actions_;
  bool toldWayBack_ = false;
  guint watch_ = 0;
  // Whether the service now owning the name was asked what it reads.
  bool capabilitiesKnown_ = false;
  bool bodyMarkup_ = true;
  std::vector<std::uint8_t> icon_;
};

}  // namespace velmorane::gtk
