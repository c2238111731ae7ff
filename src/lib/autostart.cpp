#include "lib/autostart.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "lib/data_folder.hpp"
#include "lib/platform_files.hpp"

namespace velmorane {

namespace fs = std::filesystem;

void addAutostartOps(Dispatcher& dispatcher, Autostart& autostart) {
  auto add = [&dispatcher](const std::string& op, const std::string& failure, auto body) {
    dispatcher.add(op, [failure, body](const CallContext&, const Json&, const Reply& reply) {
      try {
        reply.value(body());
      } catch (const std::exception& e) {
        reply.error(failure + ": " + e.what());
      }
    });
  };
  add("autostart.enable", "could not enable launch at login", [&autostart] {
    autostart.enable();
    return Json();
  });
  add("autostart.disable", "could not disable launch at login", [&autostart] {
    autostart.disable();
    return Json();
  });
  add("autostart.is_enabled", "could not read the launch-at-login setting",
      [&autostart] { return Json(autostart.isEnabled()); });
}

fs::path autostartFolderFrom(const char* xdgConfigHome, const char* home) {
  return xdgBaseFolder(xdgConfigHome, home, ".config") / "autostart";
}

std::string desktopExecArgument(std::string_view argument) {
  // Inside double quotes the Exec rules reserve " ` $ and \; a literal % is
  // doubled so it is no field code.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // The value is a desktop-entry string, unescaped before the quoting is read.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string autostartEntryText(const fs::path& executable) {
  return std::string("[Desktop Entry]\n") +
         "Type=Application\n"
         "Name=" +
         kProductName +
         "\n"
         "Comment=A lightweight desktop widget showing the time and Nepali (BS) date\n"
         "Exec=" +
         desktopExecArgument(executable.string()) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

namespace {

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

}  // namespace

bool autostartEntryEnabled(std::string_view text) {
  bool inMainGroup = false;
  bool enabled = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "Hidden" && value == "true") enabled = false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") enabled = false;
  }
  return enabled;
}

XdgAutostart::XdgAutostart(fs::path folder, fs::path executable)
    : entryFile_(std::move(folder) / "velmorane.desktop"), executable_(std::move(executable)) {}

void XdgAutostart::enable() { writeFileAtomically(entryFile_, autostartEntryText(executable_)); }

void XdgAutostart::disable() {
  std::error_code ec;
  fs::remove(entryFile_, ec);
  if (ec) throw std::system_error(ec, "cannot remove " + entryFile_.string());
}

bool XdgAutostart::isEnabled() {
  std::error_code ec;
  const auto status = fs::status(entryFile_, ec);
  if (status.type() == fs::file_type::not_found) return false;
  if (ec) throw std::system_error(ec, "cannot read " + entryFile_.string());
  std::ifstream in(entryFile_, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + entryFile_.string());
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + entryFile_.string());
  return autostartEntryEnabled(text);
}

std::wstring windowsRunValue(std::wstring_view executable) {
  return L"\"" + std::wstring(executable) + L"\" ";
}

std::array<std::uint8_t, 12> windowsStartupApprovedValue() {
  return {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

}  // namespace velmorane
