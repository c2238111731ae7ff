// Windows' known folders, beyond the core's user folder.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <filesystem>

namespace velmorane::win {

// The known folder `id`; throws std::runtime_error naming `what`.
std::filesystem::path knownFolder(const KNOWNFOLDERID& id, const char* what);

}  // namespace velmorane::win
