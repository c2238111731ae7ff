#include "lib/data_folder.hpp"

namespace velmorane {

std::filesystem::path perUserDataFolder(const std::filesystem::path& userDataDir,
                                        const std::string& identifier) {
  return userDataDir / identifier;
}

}  // namespace velmorane
