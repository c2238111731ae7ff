// The program's own commands: hide_to_tray, quit_app, open_external.
#pragma once

#include <string_view>

#include "lib/dispatch.hpp"

namespace velmorane {

// Whether open_external hands `url` on: it must begin with "https://",
// "http://" or "mailto:", compared byte for byte.
bool isOpenableAddress(std::string_view url);

// Registers the three commands; they run on the main thread and return at once.
void addCommandOps(Dispatcher& dispatcher, CommandHost& host);

}  // namespace velmorane
