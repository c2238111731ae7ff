#include "lib/commands.hpp"

#include <array>

namespace velmorane {

bool isOpenableAddress(std::string_view url) {
  // Case-sensitive on purpose: anything else (file:, javascript:, a capitalised
  // scheme) never reaches the desktop's handler.
  constexpr std::array<std::string_view, 3> kPrefixes{"https://", "http://", "mailto:"};
  for (std::string_view prefix : kPrefixes) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

void addCommandOps(Dispatcher& dispatcher, CommandHost& host) {
  dispatcher.add("hide_to_tray", [&host](const CallContext&, const Json&, const Reply& reply) {
    host.hideMainWindow();
    reply.value(nullptr);
  });
  dispatcher.add("quit_app", [&host](const CallContext&, const Json&, const Reply& reply) {
    // Answer first: the process may be gone once the loop takes the request.
    reply.value(nullptr);
    host.quit();
  });
  dispatcher.add("open_external",
                 [&host](const CallContext&, const Json& args, const Reply& reply) {
                   const std::string url = requireString(args, "url", "open_external");
                   if (isOpenableAddress(url)) host.launchDefaultHandler(url);
                   reply.value(nullptr);
                 });
}

}  // namespace velmorane
