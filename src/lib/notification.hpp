// The page's way to a desktop notification: one operation whose texts are
// checked and bounded here, on every platform, before a backend sees them.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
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

// What a page asks to show. `tag` (may be empty) comes back with the click,
// as the payload of kNotificationActivatedEvent: what the notice was about.
struct NoticeRequest {
  std::string title;
  std::string body;
  std::string tag;
};

// Why a tag is refused, or nothing: up to 32 ASCII letters, digits or "-".
std::optional<std::string> refusedNoticeTag(std::string_view tag);

// Called once, on the UI thread: whether the desktop took the notice (a
// notification service that accepted it, the shell that queued it).
using NoticeAnswer = std::function<void(bool shown)>;
// Shows the notice. Runs on the UI thread; may answer later.
using ShowNotice = std::function<void(const NoticeRequest& notice, NoticeAnswer answered)>;

// How many notices a minute the pages may show; past it a call is refused.
inline constexpr int kMaxNoticesPerMinute = 10;

using NoticeClock = std::function<std::chrono::steady_clock::time_point()>;

// "notification.show" {title, body, tag?} answers whether the notice was
// shown, once the desktop has said so.
void addNotificationOps(Dispatcher& dispatcher, ShowNotice show, NoticeClock now = {});

}  // namespace velmorane
