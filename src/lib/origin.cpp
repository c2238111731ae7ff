#include "lib/origin.hpp"

#include <algorithm>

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

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::optional<std::string_view> appOriginRest(std::string_view url) {
  // Engines report serialised addresses; anything with spaces or control
  // characters is not one, and is nobody's origin.
  if (std::any_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
      })) {
    return std::nullopt;
  }
  if (!hasScheme(url)) return std::nullopt;
  auto colon = url.find(':');
  if (!equalsIgnoringCase(url.substr(0, colon), kAppScheme)) return std::nullopt;
  std::string_view rest = url.substr(colon + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  // The host alone: user info ("@"), a port (":") or a backslash would make
  // the authority something other than our host.
  if (!equalsIgnoringCase(authority, kAppHost)) return std::nullopt;
  return authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
}

bool isAppOrigin(std::string_view url) { return appOriginRest(url).has_value(); }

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
