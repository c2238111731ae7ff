// The few file facilities that differ between operating systems. One
// implementation per OS: src/platform/posix/ (Linux, with any backend) and
// src/platform/windows/.
#pragma once

#include <filesystem>
#include <string>

#include "lib/store_file.hpp"  // writeFileAtomically

namespace velmorane {

enum class UserFolder {
  Data,    // per-user application data: $XDG_DATA_HOME or ~/.local/share; the roaming AppData
  Config,  // per-user configuration: $XDG_CONFIG_HOME or ~/.config; the roaming AppData
};

// The user's folder of that kind. Throws std::runtime_error when it cannot be found.
std::filesystem::path userFolder(UserFolder kind);

// The full path of the running executable. Throws std::runtime_error when unknown.
std::filesystem::path executablePath();

}  // namespace velmorane
