// The store's file operations: reading that never blocks, whole-file
// replacement that never leaves a torn file behind, and keeping a file aside.
#pragma once

#include <filesystem>
#include <string>

namespace velmorane {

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

// Reads `file` without following a final link and without waiting on it: a
// FIFO or device is reported as notRegular, never opened for long.
StoreFileRead readStoreFile(const std::filesystem::path& file);

// Replaces `file` with `bytes` so that a reader only ever sees the old or the
// new content: a temporary file in the same folder, fsync, rename. Creates the
// folder; keeps the permissions of the file it replaces. Refuses to replace
// anything that is not a regular file. Throws std::system_error or
// std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

// Renames `from` to `to` unless `to` exists. False when `to` exists; throws
// std::system_error on any other failure.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the temporary files an interrupted write left in `folder`.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace velmorane
