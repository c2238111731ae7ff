#include "platform/linux/command_host.hpp"

#include <gio/gio.h>

#include "platform/linux/application.hpp"
#include "platform/linux/glib_ptr.hpp"

namespace velmorane::gtk {

void CommandHostLinux::hideMainWindow() {
  app_.post([&app = app_] { app.hideMainWindow(); });
}

void CommandHostLinux::quit() { app_.quit(0); }

void CommandHostLinux::launchDefaultHandler(const std::string& uri) {
  // GIO starts the desktop's handler for the address directly: no shell ever
  // sees the text. A failure is ignored, as the command's answer is null anyway.
  GError* raw = nullptr;
  g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw);
  GErrorPtr error(raw);
}

}  // namespace velmorane::gtk
