// The per-user data folder: the XDG data home joined with the identifier.
#pragma once

#include <filesystem>
#include <string>

namespace velmorane {

// userDataDir is the XDG data home ($XDG_DATA_HOME, else ~/.local/share) as
// the platform resolves it.
std::filesystem::path perUserDataFolder(const std::filesystem::path& userDataDir,
                                        const std::string& identifier);

}  // namespace velmorane
