// Whole-file replacement that never leaves a torn file behind. One
// implementation per OS, beside the other file facilities (platform_files.hpp).
#pragma once

#include <filesystem>
#include <string>

namespace velmorane {

// Replaces `file` with `bytes` so that a reader only ever sees the old or the
// new content: a temporary file in the same folder, fsync, rename. Creates the
// folder. Throws std::system_error or std::filesystem::filesystem_error.
void writeFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace velmorane
