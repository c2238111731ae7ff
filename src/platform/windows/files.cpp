// The Windows file facilities: whole-file replacement with write-through,
// the roaming application-data folder, the program's own path.
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <system_error>

#include "lib/platform_files.hpp"
#include "platform/windows/com_ptr.hpp"
#include "platform/windows/known_folders.hpp"
#include "platform/windows/text.hpp"

namespace velmorane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwLastError(const std::string& what, DWORD code = GetLastError()) {
  throw std::system_error(static_cast<int>(code), std::system_category(),
                          what + ": " + win::systemMessage(code));
}

// Removes the temporary file unless it took the target's place.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {
    // Written through to the disk, so a power cut after the rename never
    // leaves a named file whose bytes were still in the cache.
    handle_.reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (handle_.get() == INVALID_HANDLE_VALUE) {
      handle_.reset();
      throwLastError("cannot create " + win::narrow(path_.wstring()));
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    handle_.reset();
    if (!committed_) DeleteFileW(path_.c_str());
  }

  void writeAll(const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(handle_.get(), data, chunk, &written, nullptr))
        throwLastError("cannot write " + win::narrow(path_.wstring()));
      data += written;
      left -= written;
    }
    if (!FlushFileBuffers(handle_.get()))
      throwLastError("cannot flush " + win::narrow(path_.wstring()));
    handle_.reset();
  }

  void replace(const fs::path& target) {
    // ReplaceFileW keeps the target's identity (attributes, security); it
    // needs the target to exist, and a file held open without delete sharing
    // makes it fail where a rename may still work.
    if (!ReplaceFileW(target.c_str(), path_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                      nullptr, nullptr)) {
      const DWORD replaceError = GetLastError();
      if (replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
          replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
        throwLastError("cannot replace " + win::narrow(target.wstring()), replaceError);
      if (!MoveFileExW(path_.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throwLastError("cannot replace " + win::narrow(target.wstring()));
    }
    committed_ = true;
  }

 private:
  fs::path path_;
  win::UniqueHandle handle_;
  bool committed_ = false;
};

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

void writeFileAtomically(const fs::path& file, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = file.parent_path();
  fs::create_directories(folder);
  const std::wstring name = L"." + file.filename().wstring() + L"." +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter) + L".tmp";
  TempFile temp(folder / name);
  temp.writeAll(bytes);
  temp.replace(file);
}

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
