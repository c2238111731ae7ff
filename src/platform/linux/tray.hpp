// The notification-area icon and its menu: a StatusNotifierItem with a
// D-Bus menu, or an XEmbed status icon where only that kind of tray exists.
#pragma once

#include <memory>
#include <string>

#include "lib/backend.hpp"

namespace velmorane {

class Tray final : public TrayIcon {
 public:
  // The handlers run on the main thread, and neither may destroy the tray
  // itself. Call after gtk_init. Throws std::runtime_error when the icon
  // image is not 32 × 32 RGBA (4096 bytes) or the menu cannot be built.
  explicit Tray(const TraySpec& spec);
  // Removes the icon.
  ~Tray() override;
  Tray(const Tray&) = delete;
  // Whether a tray holds the icon now (registered, or docked as XEmbed).
  bool shown() const override;
  void setTooltip(const std::string& tooltip) override;
  Tray& operator=(const Tray&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorane
