#include "lib/data_folder.hpp"

#include <stdexcept>

namespace velmorane {

std::filesystem::path perUserDataFolder(const std::filesystem::path& userDataDir,
                                        const std::string& identifier) {
  return userDataDir / identifier;
}

std::filesystem::path xdgBaseFolder(const char* value, const char* home,
                                    std::string_view underHome) {
  if (value != nullptr && std::filesystem::path(value).is_absolute()) return value;
  if (home == nullptr || *home == '\0') throw std::runtime_error("no home folder ($HOME is unset)");
  return std::filesystem::path(home) / underHome;
}

}  // namespace velmorane
