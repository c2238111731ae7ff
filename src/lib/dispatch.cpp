#include "lib/dispatch.hpp"

namespace velmorane {

std::optional<Json> parseJsonWithinDepth(std::string_view text) {
  // The library's parser is iterative; the callback keeps it from building
  // anything below the limit, so no later walk can recurse too far.
  bool tooDeep = false;
  Json::parser_callback_t limit = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  Json value = Json::parse(text, limit, false);
  if (tooDeep || value.is_discarded()) return std::nullopt;
  return value;
}

std::string requireString(const Json& args, const std::string& name, const std::string& op) {
  if (args.is_object()) {
    auto it = args.find(name);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
  }
  throw ArgumentError("invalid args `" + name + "` for command `" + op + "`: expected a string");
}

}  // namespace velmorane
