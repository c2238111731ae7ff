// The shell's operations for pages: windows, web views and the application.
#pragma once

#include "lib/backend.hpp"
#include "lib/config.hpp"
#include "lib/dispatch.hpp"

namespace velmorane {

void addWindowOps(Dispatcher& dispatcher, Shell& shell);
void addWebviewOps(Dispatcher& dispatcher, Shell& shell);
void addAppOps(Dispatcher& dispatcher, const AppIdentity& identity);

// The options of webview.create_webview_window; throws ArgumentError.
WindowOptions parseWindowOptions(const Json& args);

// Reads a required number and rounds it to a whole pixel within ±kMaxWindowLength × 8.
int requirePixels(const Json& args, const std::string& name, const std::string& op);

}  // namespace velmorane
