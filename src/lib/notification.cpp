#include "lib/notification.hpp"

#include <memory>

namespace velmorane {

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    units += byte >= 0xF0 ? 2 : 1;        // four bytes: outside the BMP, a surrogate pair
  }
  return units;
}

std::optional<std::string> refusedNoticeText(std::string_view field, std::string_view text) {
  const std::string prefix =
      "invalid args `" + std::string(field) + "` for command `notification.show`: ";
  const bool body = field == "body";
  if (!body && text.empty()) return prefix + "the text is empty";
  const std::size_t max = body ? kMaxNoticeBodyLength : kMaxNoticeTitleLength;
  if (utf16Length(text) > max) {
    return prefix + "the text is longer than " + std::to_string(max) + " UTF-16 code units";
  }
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && !(body && c == '\n')) || byte == 0x7f) {
      return prefix + "the text holds a control character";
    }
  }
  return std::nullopt;
}

std::optional<std::string> refusedNoticeTag(std::string_view tag) {
  bool plain = tag.size() <= 32;
  for (char c : tag) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-');
  }
  if (plain) return std::nullopt;
  return "invalid args `tag` for command `notification.show`: expected up to 32 letters, digits "
         "or \"-\"";
}

void addNotificationOps(Dispatcher& dispatcher, ShowNotice show, NoticeClock now) {
  if (!now) now = [] { return std::chrono::steady_clock::now(); };
  // The times of the notices of the last minute: a page looping over the
  // operation must not flood the desktop.
  auto recent = std::make_shared<std::deque<std::chrono::steady_clock::time_point>>();
  dispatcher.add(
      "notification.show", [show = std::move(show), now = std::move(now), recent](
                               const CallContext&, const Json& args, const Reply& reply) {
        NoticeRequest notice;
        notice.title = requireString(args, "title", "notification.show");
        notice.body = requireString(args, "body", "notification.show");
        if (auto tag = args.find("tag"); tag != args.end() && !tag->is_null()) {
          if (!tag->is_string())
            throw ArgumentError(
                "invalid args `tag` for command `notification.show`: expected a string");
          notice.tag = tag->get<std::string>();
        }
        if (auto refused = refusedNoticeText("title", notice.title)) throw ArgumentError(*refused);
        if (auto refused = refusedNoticeText("body", notice.body)) throw ArgumentError(*refused);
        if (auto refused = refusedNoticeTag(notice.tag)) throw ArgumentError(*refused);
        const auto at = now();
        while (!recent->empty() && at - recent->front() >= std::chrono::minutes(1))
          recent->pop_front();
        if (recent->size() >= static_cast<std::size_t>(kMaxNoticesPerMinute)) {
          reply.error("notification.show: more than " + std::to_string(kMaxNoticesPerMinute) +
                      " notices in a minute; this one was not shown");
          return;
        }
        recent->push_back(at);
        show(notice, [reply](bool shown) { reply.value(shown); });
      });
}

}  // namespace velmorane
