#include "lib/commands.hpp"

#include <cstdint>

namespace velmorane {

namespace {

// The next code point of UTF-8 text, advancing `at`; nullopt for bytes that
// are not UTF-8.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  at += length;
  return value;
}

struct Range {
  char32_t first, last;
  const char* kind;
};

// Unicode's control (Cc), format (Cf) and separator (Zs, Zl, Zp) characters:
// invisible or line-breaking, they hide what an address really is (U+202E
// turns it around) or cut it on the way to the handler.
constexpr Range kRefusedCharacters[] = {
    {0x0000, 0x001F, "a control character"},
    {0x0020, 0x0020, "a space (write it as %20)"},
    {0x007F, 0x009F, "a control character"},
    {0x00A0, 0x00A0, "a space character"},
    {0x00AD, 0x00AD, "an invisible format character"},
    {0x0600, 0x0605, "an invisible format character"},
    {0x061C, 0x061C, "an invisible format character"},
    {0x06DD, 0x06DD, "an invisible format character"},
    {0x070F, 0x070F, "an invisible format character"},
    {0x0890, 0x0891, "an invisible format character"},
    {0x08E2, 0x08E2, "an invisible format character"},
    {0x1680, 0x1680, "a space character"},
    {0x180E, 0x180E, "an invisible format character"},
    {0x2000, 0x200A, "a space character"},
    {0x200B, 0x200F, "an invisible format character"},
    {0x2028, 0x2029, "a line or paragraph separator"},
    {0x202A, 0x202E, "a bidirectional formatting character"},
    {0x202F, 0x202F, "a space character"},
    {0x205F, 0x205F, "a space character"},
    {0x2060, 0x2064, "an invisible format character"},
    {0x2066, 0x2069, "a bidirectional formatting character"},
    {0x206A, 0x206F, "an invisible format character"},
    {0x3000, 0x3000, "a space character"},
    {0xFEFF, 0xFEFF, "an invisible format character"},
    {0xFFF9, 0xFFFB, "an invisible format character"},
    {0x110BD, 0x110BD, "an invisible format character"},
    {0x110CD, 0x110CD, "an invisible format character"},
    {0x13430, 0x1343F, "an invisible format character"},
    {0x1BCA0, 0x1BCA3, "an invisible format character"},
    {0x1D173, 0x1D17A, "an invisible format character"},
    {0xE0001, 0xE0001, "an invisible format character"},
    {0xE0020, 0xE007F, "an invisible format character"},
    // Noncharacters and private use say nothing a link needs either.
    {0xFDD0, 0xFDEF, "a noncharacter"},
    {0xFFFE, 0xFFFF, "a noncharacter"},
    {0xE000, 0xF8FF, "a private-use character"},
    {0xF0000, 0xFFFFD, "a private-use character"},
    {0x100000, 0x10FFFD, "a private-use character"},
};

const char* refusedCharacter(char32_t c) {
  for (const Range& r : kRefusedCharacters) {
    if (c >= r.first && c <= r.last) return r.kind;
  }
  return nullptr;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lower(c);
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A mailto field name as the mail program reads it: percent-decoded, any case.
std::string fieldName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += lower(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out += lower(text[i]);
  }
  return out;
}

// Whether a mailto address asks the mail program to attach a file.
bool asksForAttachment(std::string_view url) {
  const auto query = url.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view fields = url.substr(query + 1);
  while (!fields.empty()) {
    const auto end = fields.find('&');
    const std::string_view field = fields.substr(0, end);
    const std::string name = fieldName(field.substr(0, field.find('=')));
    if (name == "attach" || name == "attachment") return true;
    if (end == std::string_view::npos) break;
    fields.remove_prefix(end + 1);
  }
  return false;
}

std::string refusal(const std::string& why) {
  return "invalid args `url` for command `open_external`: " + why;
}

}  // namespace

std::optional<std::string> refusedAddress(std::string_view url) {
  if (url.size() > kMaxExternalAddressLength) {
    return refusal("the address is longer than " + std::to_string(kMaxExternalAddressLength) +
                   " bytes");
  }
  for (std::size_t at = 0; at < url.size();) {
    const std::size_t from = at;
    const auto c = nextCodePoint(url, at);
    if (!c) return refusal("the address is not UTF-8 text");
    if (const char* kind = refusedCharacter(*c)) {
      return refusal("the address holds " + std::string(kind) + " at byte " + std::to_string(from));
    }
  }
  // Schemes are read in any case, as browsers read them.
  const auto colon = url.find(':');
  const std::string scheme = lowered(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  const std::string_view rest =
      colon == std::string_view::npos ? std::string_view() : url.substr(colon + 1);
  if (scheme == "http" || scheme == "https") {
    if (!rest.starts_with("//") || rest.size() == 2 || rest[2] == '/' || rest[2] == '?' ||
        rest[2] == '#')
      return refusal("a web address must be " + scheme + "://host/…");
    return std::nullopt;
  }
  if (scheme == "mailto") {
    if (asksForAttachment(url)) return refusal("a mailto address may not attach a file");
    return std::nullopt;
  }
  return refusal("only http, https and mailto addresses are opened");
}

std::string folderUri(const std::filesystem::path& folder) {
  const std::u8string u8 = folder.generic_u8string();
  std::string uri = "file://";
  if (u8.empty() || u8.front() != u8'/') uri += '/';
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char8_t unit : u8) {
    const auto c = static_cast<unsigned char>(unit);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (c == '\\') {
      uri += '/';
    } else if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0x0F];
    }
  }
  return uri;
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
                   host.launchDefaultHandler(url);
                   reply.value(nullptr);
                 });
}

}  // namespace velmorane
