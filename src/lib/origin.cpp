#include "lib/origin.hpp"

namespace velmorane {

namespace {

bool isSchemeChar(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// "scheme:" at the start, as RFC 3986 reads it.
bool hasScheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(url[i], i == 0)) return false;
  }
  return true;
}

}  // namespace

bool isAppOrigin(std::string_view url) {
  if (!url.starts_with(kAppOrigin)) return false;
  auto rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::string> resolveAppUrl(std::string_view url) {
  if (hasScheme(url)) {
    if (!isAppOrigin(url)) return std::nullopt;
    return std::string(url);
  }
  // Backslashes are slashes to a URL parser; "\\\\host" would otherwise name a host.
  if (url.find('\\') != std::string_view::npos) return std::nullopt;
  while (url.starts_with('/')) url.remove_prefix(1);
  return std::string(kAppOrigin) + "/" + std::string(url);
}

}  // namespace velmorane
