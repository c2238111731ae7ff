// The few file facilities that differ between operating systems. One
// implementation per OS: src/platform/posix/ (Linux, with any backend) and
// src/platform/windows/.
#pragma once

#include <filesystem>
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
  };
  Kind kind = Kind::missing;
  std::string bytes;
  std::string error;
};

// Reads a store file without following a final link and without waiting on
// it: a FIFO or device is reported as notRegular, never opened for long.
StoreFileRead readStoreFile(const std::filesystem::path& file);

// Renames `from` to `to` unless `to` exists. False when `to` exists; throws
// std::system_error on any other failure.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files that an interrupted writeFileAtomically left in
// `folder`, and none that a running writer (of any instance) still holds.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

enum class UserFolder {
  Data,    // per-user application data: $XDG_DATA_HOME or ~/.local/share; the roaming AppData
  Config,  // per-user configuration: $XDG_CONFIG_HOME or ~/.config; the roaming AppData
};

// The user's folder of that kind. Throws std::runtime_error when it cannot be found.
std::filesystem::path userFolder(UserFolder kind);

// The full path of the running executable. Throws std::runtime_error when unknown.
std::filesystem::path executablePath();

}  // namespace velmorane
