// The few file facilities that differ between operating systems. One
// implementation per OS: src/platform/posix/ (Linux, with any backend) and
// src/platform/windows/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmorane {

// Replaces `file` with `bytes` so that a reader only ever sees the old or the
// new content (a temporary file in the same folder, flushed, then renamed
// over). Creates the folder; keeps the permissions of the file it replaces;
// refuses to replace anything that is not a regular file. Throws
// std::exception subclasses (std::system_error,
// std::filesystem::filesystem_error, std::runtime_error).
void writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

struct StoreFileRead {
  enum class Kind {
    missing,     // no such file
    regular,     // `bytes` holds the whole file
    notRegular,  // a FIFO, folder, link, device…: not read, never to be touched
    unreadable,  // a regular file that could not be read (`error` says why)
    tooLarge,    // a regular file larger than the limit: not read
  };
  Kind kind = Kind::missing;
  std::string bytes;
  std::string error;
};

// Store files larger than this are never read: real use stays far below
// (10,000 tasks are about 3 MB), and reading one whole could take every byte
// of memory at every start.
inline constexpr std::uintmax_t kStoreFileLimit = 64u << 20;

// Reads a store file without following a final link and without waiting on
// it: a FIFO or device is reported as notRegular, never opened for long. Its
// size is asked before any read: past `limit`, tooLarge.
StoreFileRead readStoreFile(const std::filesystem::path& file,
                            std::uintmax_t limit = kStoreFileLimit);

// What tells one version of a file from another without reading it: which
// file stands at the path (a replacement is a new file) and when it was last
// written, and its size.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  bool operator==(const FileStamp&) const = default;
};

// The stamp of what stands at `file` (not following a final link); nullopt
// when nothing can be seen there.
std::optional<FileStamp> fileStamp(const std::filesystem::path& file);

// Renames `from` to `to` unless `to` exists. False when `to` exists; throws
// std::system_error on any other failure.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files that an interrupted writeFileAtomically of
// `file` left beside it, and none that a running writer (of any instance)
// still holds. Only the exact names the writer makes count: the user's own
// hidden files in the folder are never touched. Where `file` is missing and
// the platform's replacement can leave the new bytes under the temporary
// name alone (Windows' ReplaceFileW), the newest such file becomes `file`.
void removeLeftoverTemporaries(const std::filesystem::path& file);

enum class UserFolder {
  Data,    // per-user application data: $XDG_DATA_HOME or ~/.local/share; the roaming AppData
  Config,  // per-user configuration: $XDG_CONFIG_HOME or ~/.config; the roaming AppData
};

// The user's folder of that kind. Throws std::runtime_error when it cannot be found.
std::filesystem::path userFolder(UserFolder kind);

// The full path of the running executable. Throws std::runtime_error when unknown.
std::filesystem::path executablePath();

}  // namespace velmorane
