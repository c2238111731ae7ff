// Windows file facilities of the store: reading without following links or
// waiting on devices, whole-file replacement with write-through, the
// rename that never replaces, and the sweep of an interrupted writer's files.
#include <windows.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "lib/platform_files.hpp"
#include "platform/windows/com_ptr.hpp"
#include "platform/windows/text.hpp"

namespace velmorane {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path) { return win::narrow(path.native()); }

// system_error adds the system's message for the code to `what`.
[[noreturn]] void throwLastError(const std::string& what, DWORD code = GetLastError()) {
  throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

bool isNotFound(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Opens without following a final link (a symbolic link or junction opens
// as itself) and folders too, so that what stands at `path` can be asked.
win::UniqueHandle openAsItIs(const fs::path& path, DWORD access, DWORD share) {
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return win::UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// A file on a disk with data: no folder, link, junction, device or pipe.
bool isRegularFile(HANDLE h) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A writer's temporary file beside `<name>`:
// ".<name>.velmorane-<process>-<serial>.tmp". Nothing else in the folder is ours.
constexpr std::wstring_view kTemporaryMark = L".velmorane-";
constexpr std::wstring_view kTemporaryEnd = L".tmp";

std::wstring temporaryPrefix(const std::wstring& fileName) {
  return L"." + fileName + std::wstring(kTemporaryMark);
}

bool isTemporaryOf(std::wstring_view name, std::wstring_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kTemporaryEnd)) return false;
  name.remove_prefix(prefix.size());
  if (name.size() < kTemporaryEnd.size()) return false;
  name.remove_suffix(kTemporaryEnd.size());
  const auto dash = name.find(L'-');
  if (dash == std::wstring_view::npos || dash == 0 || dash + 1 == name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i != dash && (name[i] < L'0' || name[i] > L'9')) return false;
  }
  return true;
}

// An antivirus scanner or the indexer opens a file just written, without
// letting others write or delete it, for a moment: a save retries for a few
// hundred milliseconds in all rather than fail.
bool isHeldForAMoment(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

template <class Attempt>
bool retryWhileHeld(Attempt attempt, DWORD& error) {
  constexpr DWORD kWaitsMs[] = {10, 20, 40, 60, 80, 100, 100};  // 410 ms in all
  for (std::size_t i = 0;; ++i) {
    if (attempt()) return true;
    error = GetLastError();
    if (!isHeldForAMoment(error) || i == std::size(kWaitsMs)) return false;
    Sleep(kWaitsMs[i]);
  }
}

// Removes the temporary file unless it took the target's place.
class TempFile {
 public:
  explicit TempFile(fs::path path) : path_(std::move(path)) {
    // Written through to the disk, so a power cut after the rename never
    // leaves a named file whose bytes were still in the cache. Unshared while
    // it is written: a starting instance cannot take it for a leftover.
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (h == INVALID_HANDLE_VALUE) throwLastError("cannot create " + shown(path_));
    handle_.reset(h);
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
        throwLastError("cannot write " + shown(path_));
      data += written;
      left -= written;
    }
    if (!FlushFileBuffers(handle_.get())) throwLastError("cannot flush " + shown(path_));
    // ReplaceFileW opens the replacement itself. (Should a starting
    // instance remove it in the moment before, this save fails; the file
    // it would have replaced is untouched.)
    handle_.reset();
  }

  void replace(const fs::path& target, bool targetExists) {
    DWORD replaceError = ERROR_FILE_NOT_FOUND;
    if (targetExists) {
      // ReplaceFileW keeps the target's identity: its security (the ACL),
      // attributes, creation time and streams.
      const bool replaced = retryWhileHeld(
          [&] {
            return ReplaceFileW(target.c_str(), path_.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
          },
          replaceError);
      if (replaced) {
        committed_ = true;
        return;
      }
    }
    // No file to replace, one ReplaceFileW could not replace, or one it took
    // away without putting ours in its place: a plain rename.
    DWORD moveError = 0;
    if (retryWhileHeld(
            [&] {
              return MoveFileExW(path_.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
            },
            moveError)) {
      committed_ = true;
      return;
    }
    // ReplaceFileW took the old file away: the temporary file holds the only
    // copy and stays, and the next start makes it the store's file.
    if (replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT) committed_ = true;
    throwLastError("cannot replace " + shown(target), moveError);
  }

 private:
  fs::path path_;
  win::UniqueHandle handle_;
  bool committed_ = false;
};

}  // namespace

std::optional<FileStamp> fileStamp(const fs::path& file) {
  win::UniqueHandle h = openAsItIs(file, FILE_READ_ATTRIBUTES, kShareAll);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!h || !GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  stamp.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

StoreFileRead readStoreFile(const fs::path& file, std::uintmax_t limit) {
  StoreFileRead result;
  win::UniqueHandle h = openAsItIs(file, GENERIC_READ, kShareAll);
  if (!h) {
    const DWORD error = GetLastError();
    // A name Windows cannot hold (ERROR_INVALID_NAME) names no file either.
    if (isNotFound(error) || error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY) return result;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      result.kind = StoreFileRead::Kind::notRegular;
      return result;
    }
    result.kind = StoreFileRead::Kind::unreadable;
    result.error = win::systemMessage(error);
    return result;
  }
  // Asked before any read: a device such as CON is never read from.
  if (!isRegularFile(h.get())) {
    result.kind = StoreFileRead::Kind::notRegular;
    return result;
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h.get(), &size) && static_cast<std::uintmax_t>(size.QuadPart) > limit) {
    result.kind = StoreFileRead::Kind::tooLarge;
    return result;
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) {
      result.kind = StoreFileRead::Kind::unreadable;
      result.error = win::systemMessage(GetLastError());
      result.bytes.clear();
      return result;
    }
    if (n == 0) break;
    result.bytes.append(buffer, n);
    // Grown since it was asked: still too large to hold.
    if (result.bytes.size() > limit) {
      result.kind = StoreFileRead::Kind::tooLarge;
      result.bytes.clear();
      return result;
    }
  }
  result.kind = StoreFileRead::Kind::regular;
  return result;
}

void writeFileAtomically(const fs::path& file, const std::string& bytes) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = file.parent_path();
  fs::create_directories(folder);
  bool exists = false;
  if (win::UniqueHandle h = openAsItIs(file, FILE_READ_ATTRIBUTES, kShareAll)) {
    // A link, junction, device or folder in the file's place is the user's:
    // never replaced.
    if (!isRegularFile(h.get())) throw std::runtime_error(shown(file) + " is not a regular file");
    exists = true;
  } else if (const DWORD error = GetLastError(); !isNotFound(error)) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      throw std::runtime_error(shown(file) + " is not a regular file");
    exists = attributes != INVALID_FILE_ATTRIBUTES;
  }
  const std::wstring name = temporaryPrefix(file.filename().native()) +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter) + std::wstring(kTemporaryEnd);
  TempFile temp(folder / name);
  temp.writeAll(bytes);
  temp.replace(file, exists);
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING an existing `to` is never touched.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
  if (isNotFound(error))
    throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                            "cannot rename " + shown(from));
  throwLastError("cannot rename " + shown(from), error);
}

void removeLeftoverTemporaries(const fs::path& file) {
  const std::wstring prefix = temporaryPrefix(file.filename().native());
  std::vector<fs::path> leftovers;
  std::error_code ec;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (isTemporaryOf(it->path().filename().native(), prefix)) leftovers.push_back(it->path());
  }
  if (leftovers.empty()) return;
  // Unshared: a writer still holding its file (this or another instance)
  // makes the open fail, and that file stays.
  auto openUnheld = [](const fs::path& path) {
    win::UniqueHandle h = openAsItIs(path, DELETE | FILE_READ_ATTRIBUTES, 0);
    if (h && !isRegularFile(h.get())) h.reset();
    return h;
  };
  // No store file but a finished temporary one: a replacement that took the
  // old file away and could not put the new one in its place. The newest is
  // the only copy of the data, never a leftover.
  const bool fileMissing =
      GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES && isNotFound(GetLastError());
  if (fileMissing) {
    std::optional<fs::path> newest;
    fs::file_time_type newestTime{};
    for (const auto& path : leftovers) {
      std::error_code timeError;
      const auto time = fs::last_write_time(path, timeError);
      if (timeError || !openUnheld(path)) continue;
      if (!newest || time > newestTime) {
        newest = path;
        newestTime = time;
      }
    }
    try {
      if (newest && renameWithoutReplacing(*newest, file)) std::erase(leftovers, *newest);
    } catch (const std::exception&) {
      return;  // kept, all of them, for a later start to try again
    }
  }
  for (const auto& path : leftovers) {
    win::UniqueHandle h = openUnheld(path);
    if (!h) continue;
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    SetFileInformationByHandle(h.get(), FileDispositionInfo, &dispose, sizeof dispose);
  }
}

}  // namespace velmorane
