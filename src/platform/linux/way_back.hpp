// The way back to a hidden widget where no tray holds the icon: starting the
// program again shows it (single instance), and the first such hide tells
// the user so through the desktop's notification service.
#pragma once

#include <gio/gio.h>

#include "platform/linux/glib_ptr.hpp"

namespace velmorane::gtk {

class WayBackNotice {
 public:
  WayBackNotice();
  ~WayBackNotice();
  WayBackNotice(const WayBackNotice&) = delete;
  WayBackNotice& operator=(const WayBackNotice&) = delete;

  // The widget was just hidden while no tray shows the icon. Sends the notice
  // once per run; nothing without a session bus or a notification service.
  void widgetHiddenWithoutTray();

 private:
  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
  bool told_ = false;
};

}  // namespace velmorane::gtk
