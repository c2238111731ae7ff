// Launch at login: the facility the settings window switches, and its XDG
// autostart form. The Windows text parts live here too so they are tested
// beside the rest.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lib/dispatch.hpp"

namespace velmorane {

inline constexpr const char* kProductName = "Velmorane";

// Each call throws (any std::exception) when it cannot do its work; the
// operations turn that into an error reply.
class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual void enable() = 0;
  virtual void disable() = 0;
  virtual bool isEnabled() = 0;
};

// Registers autostart.enable, autostart.disable and autostart.is_enabled.
void addAutostartOps(Dispatcher& dispatcher, Autostart& autostart);

// --- XDG autostart entry ---------------------------------------------------

// $XDG_CONFIG_HOME/autostart (when absolute) else $HOME/.config/autostart.
std::filesystem::path autostartFolderFrom(const char* xdgConfigHome, const char* home);

// One argument of an Exec line: quoted, with the quoting, field-code and
// string escapes of desktop entries, so any path comes back unchanged.
std::string desktopExecArgument(std::string_view argument);

// The whole entry that starts `executable` with no arguments.
std::string autostartEntryText(const std::filesystem::path& executable);

// Whether an entry's text leaves it switched on: Hidden=true or
// X-GNOME-Autostart-enabled=false in its [Desktop Entry] group turn it off.
bool autostartEntryEnabled(std::string_view text);

class XdgAutostart final : public Autostart {
 public:
  XdgAutostart(std::filesystem::path folder, std::filesystem::path executable);

  const std::filesystem::path& entryFile() const { return entryFile_; }

  void enable() override;
  void disable() override;
  bool isEnabled() override;

 private:
  std::filesystem::path entryFile_;
  std::filesystem::path executable_;
};

// Stands in where the entry's place cannot be found (no home folder): the
// program runs, and each request fails with `reason`.
class UnavailableAutostart final : public Autostart {
 public:
  explicit UnavailableAutostart(std::string reason) : reason_(std::move(reason)) {}
  void enable() override { throw std::runtime_error(reason_); }
  void disable() override { throw std::runtime_error(reason_); }
  bool isEnabled() override { throw std::runtime_error(reason_); }

 private:
  std::string reason_;
};

// --- Windows Run key -------------------------------------------------------

// The "Velmorane" value of the Run key: the quoted path and one space (the
// launch arguments, of which there are none, would follow it).
std::wstring windowsRunValue(std::wstring_view executable);

// The StartupApproved value that marks the Run entry as approved.
std::array<std::uint8_t, 12> windowsStartupApprovedValue();

}  // namespace velmorane
