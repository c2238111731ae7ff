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

std::optional<std::string> refusedAddress(std::string_view url) {
  if (url.size() > kMaxExternalAddressLength) {
    return "invalid args `url` for command `open_external`: the address is longer than " +
           std::to_string(kMaxExternalAddressLength) + " bytes";
  }
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      return "invalid args `url` for command `open_external`: the address holds a control "
             "character";
    }
  }
  return std::nullopt;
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
                   if (auto refused = refusedAddress(url)) throw ArgumentError(*refused);
                   if (isOpenableAddress(url)) host.launchDefaultHandler(url);
                   reply.value(nullptr);
                 });
}

}  // namespace velmorane
