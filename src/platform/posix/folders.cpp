// Folders and the executable's path on POSIX systems (Linux).
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "lib/data_folder.hpp"
#include "lib/platform_files.hpp"

namespace velmorane {

namespace fs = std::filesystem;

namespace {

// $HOME, else the password database's entry, as GLib does.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

fs::path userFolder(UserFolder kind) {
  const std::string home = homeFolder();
  switch (kind) {
    case UserFolder::Data:
      return xdgBaseFolder(std::getenv("XDG_DATA_HOME"), home.c_str(), ".local/share");
    case UserFolder::Config:
      return xdgBaseFolder(std::getenv("XDG_CONFIG_HOME"), home.c_str(), ".config");
  }
  throw std::runtime_error("unknown user folder");
}

fs::path executablePath() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the running executable: " + ec.message());
  return path;
}

}  // namespace velmorane
