// The page's way to a desktop notification: one operation whose texts are
// checked and bounded here, on every platform, before a backend sees them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/dispatch.hpp"

namespace velmorane {

// In UTF-16 code units: what a Windows tray notification holds (szInfoTitle
// and szInfo, less their terminating null), and no desktop shows more.
inline constexpr std::size_t kMaxNoticeTitleLength = 63;
inline constexpr std::size_t kMaxNoticeBodyLength = 255;
// What a Windows tray icon's tooltip holds (szTip less its null).
inline constexpr std::size_t kMaxTrayTooltipLength = 127;

// The host event sent to every window when the user clicks the notification.
inline constexpr const char* kNotificationActivatedEvent = "notification-activated";

// Length of UTF-8 text in UTF-16 code units (the text is valid UTF-8, as
// every string from the bridge's JSON parser is).
std::size_t utf16Length(std::string_view utf8);

// Why a notice text is refused, or nothing. `field` is "title" or "body";
// a title must not be empty, and only the body may hold line breaks.
std::optional<std::string> refusedNoticeText(std::string_view field, std::string_view text);

// Shows the notice and says whether the desktop did (false where it has no
// place for one). Runs on the UI thread.
using ShowNotice = std::function<bool(const std::string& title, const std::string& body)>;

// "notification.show" {title, body} answers whether the notice was shown.
void addNotificationOps(Dispatcher& dispatcher, ShowNotice show);

}  // namespace velmorane
