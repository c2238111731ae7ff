// The app's own origin: every page and asset comes from here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmorane {

inline constexpr std::string_view kAppScheme = "velmorane";
inline constexpr std::string_view kAppOrigin = "velmorane://localhost";

// True when the address belongs to the app's origin. WebKit hands us
// normalised addresses, so an exact prefix match is enough; anything that only
// looks similar (another host, a port, user info) is another origin.
bool isAppOrigin(std::string_view url);

// Turns a window address from a page or the configuration ("index.html?window=
// tasks", "/index.html", or an absolute address of our origin) into an
// absolute address of our origin; nullopt for any other origin or scheme.
std::optional<std::string> resolveAppUrl(std::string_view url);

}  // namespace velmorane
