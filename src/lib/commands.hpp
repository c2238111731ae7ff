// The program's own commands: hide_to_tray, quit_app, open_external.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch.hpp"

namespace velmorane {

// Whether open_external hands `url` on: it must begin with "https://",
// "http://" or "mailto:", compared byte for byte.
bool isOpenableAddress(std::string_view url);

// Longest address open_external passes on; longer ones are refused.
inline constexpr std::size_t kMaxExternalAddressLength = 32 * 1024;

// Why open_external refuses `url` outright (an error to the caller), or
// nothing: control characters (CR, LF, tab, NUL…) could split or cut it on the
// way to the handler, and an address longer than any real link is refused too.
std::optional<std::string> refusedAddress(std::string_view url);

// Registers the three commands; they run on the main thread and return at once.
void addCommandOps(Dispatcher& dispatcher, CommandHost& host);

}  // namespace velmorane
