// The Windows file facilities: the roaming application-data folder, the
// program's own path. (The store's files: store_file.cpp.)
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "lib/platform_files.hpp"
#include "platform/windows/com_ptr.hpp"
#include "platform/windows/known_folders.hpp"
#include "platform/windows/text.hpp"

namespace velmorane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwLastError(const std::string& what, DWORD code = GetLastError()) {
  throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

}  // namespace

namespace win {

fs::path knownFolder(const KNOWNFOLDERID& id, const char* what) {
  win::CoTaskString path;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, path.put());
  if (FAILED(hr) || !path.get())
    throw std::runtime_error(std::string("cannot find the ") + what +
                             " folder: " + win::systemMessage(static_cast<unsigned long>(hr)));
  return fs::path(path.get());
}

}  // namespace win

fs::path userFolder(UserFolder) {
  // Settings and data alike roam with the user's profile.
  return win::knownFolder(FOLDERID_RoamingAppData, "roaming application-data");
}

fs::path executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) throwLastError("cannot find the program's own path");
    if (n < buffer.size()) {
      buffer.resize(n);
      return fs::path(buffer);
    }
    if (buffer.size() >= 32768) throw std::runtime_error("the program's own path is too long");
    buffer.resize(buffer.size() * 2);
  }
}

namespace win {

fs::path localAppDataFolder() {
  return knownFolder(FOLDERID_LocalAppData, "local application-data");
}

}  // namespace win

}  // namespace velmorane
