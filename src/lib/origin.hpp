// The app's own origin: every page and asset comes from here and nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmorane {

inline constexpr std::string_view kAppScheme = "velmorane";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "velmorane://localhost";

// What follows the app's origin in `url` (path, query and fragment, possibly
// empty), or nullopt when the address belongs to another origin. The address
// is parsed as a URL, whichever engine reported it: scheme and host compare
// without regard to case; user info, a port, or anything else in the
// authority makes it another origin.
std::optional<std::string_view> appOriginRest(std::string_view url);

// True when the address belongs to the app's origin.
bool isAppOrigin(std::string_view url);

// Turns a window address from a page or the configuration ("index.html?window=
// tasks", "/index.html", or an absolute address of our origin) into an
// absolute address of our origin; nullopt for any other origin or scheme.
std::optional<std::string> resolveAppUrl(std::string_view url);

}  // namespace velmorane
