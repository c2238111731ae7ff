// The program's own commands: hide_to_tray, quit_app, open_external.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch.hpp"

namespace velmorane {

// Longest address open_external passes on; longer ones are refused.
inline constexpr std::size_t kMaxExternalAddressLength = 32 * 1024;

// Why open_external refuses `url` (an error to the caller), or nothing. It
// opens only http, https (with a host) and mailto addresses, the scheme in
// any case; refuses text that is not UTF-8, every control, format and
// separator character and any unencoded space (they split, cut or disguise
// an address on the way to the handler), a mailto that attaches a file, and
// an address longer than any real link.
std::optional<std::string> refusedAddress(std::string_view url);

// The file: address of a folder, for the desktop's file manager: the path's
// UTF-8 bytes percent-encoded except unreserved characters, '/' and a drive's
// ':', with '\\' read as '/' ("C:\\Data" -> "file:///C:/Data").
std::string folderUri(const std::filesystem::path& folder);

// Registers the three commands; they run on the main thread and return at once.
void addCommandOps(Dispatcher& dispatcher, CommandHost& host);

}  // namespace velmorane
