// The notification-area icon and its menu: a StatusNotifierItem with a
// D-Bus menu, or an XEmbed status icon where only that kind of tray exists.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace velmorane {

class Tray {
 public:
  // `rgba32x32` is the application icon, 32 × 32 RGBA, rows top to bottom.
  // `show` runs on a left click and the menu's "Show widget", `quit` on
  // "Quit Velmorane"; both on the main thread, and neither may destroy the
  // tray itself. Call after gtk_init. Throws std::runtime_error when the
  // icon image is not 4096 bytes or the menu cannot be built.
  Tray(std::span<const std::uint8_t> rgba32x32, std::function<void()> show,
       std::function<void()> quit);
  // Removes the icon.
  ~Tray();
  Tray(const Tray&) = delete;
  // Whether a tray holds the icon now (registered, or docked as XEmbed).
  bool shown() const;
  Tray& operator=(const Tray&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorane
