// The per-user folders: the XDG base folders and the data folder of the app.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmorane {

// The data folder of the app: the user's data folder joined with the identifier.
std::filesystem::path perUserDataFolder(const std::filesystem::path& userDataDir,
                                        const std::string& identifier);

// An XDG base folder: `value` (an $XDG_…_HOME) when it is absolute, else
// `home` joined with `underHome` (".local/share", ".config"). Relative values
// are invalid by the XDG rules and are ignored. Throws std::runtime_error
// when neither gives a folder.
std::filesystem::path xdgBaseFolder(const char* value, const char* home,
                                    std::string_view underHome);

}  // namespace velmorane
