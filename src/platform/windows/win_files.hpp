// Windows folders beyond the core's file facilities.
#pragma once

#include <filesystem>

namespace velmorane::win {

// The per-user local (not roaming) application-data folder: caches and the
// web view's profile, which must not travel with a roaming profile.
std::filesystem::path localAppDataFolder();

}  // namespace velmorane::win
