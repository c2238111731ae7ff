#include "lib/dispatch.hpp"

#include <cstdio>

namespace velmorane {

namespace {

// Whether any value or key of `text` sits inside more than kMaxJsonDepth
// containers. One pass, no allocation; malformed text is the parser's to
// refuse, so this only has to be right for text that parses.
bool nestsTooDeep(std::string_view text) {
  int open = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case ',':
      case ':':
        continue;
      case ']':
      case '}':
        --open;
        continue;
      default:
        break;
    }
    if (open > kMaxJsonDepth) return true;
    if (c == '[' || c == '{') {
      ++open;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    }
  }
  return false;
}

}  // namespace

std::optional<Json> parseJsonWithinDepth(std::string_view text) {
  // The depth is checked first, in a pass of its own: the library's
  // callback parser rescans a container each time an object in it closes,
  // which makes a long array of objects take quadratic time. Its plain
  // parser is iterative and linear.
  if (nestsTooDeep(text)) return std::nullopt;
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

Reply::State::~State() {
  if (done) return;
  try {
    settle(false, Json(kNoAnswer));
  } catch (...) {
    std::fprintf(stderr, "velmorane: an unanswered call could not be settled\n");
  }
}

void Reply::State::settle(bool ok, const Json& payload) {
  if (done) return;
  done = true;
  if (sink) sink(ok, payload);
}

bool isCommandName(std::string_view op) { return op.find('.') == std::string_view::npos; }

std::string shownInError(std::string_view text) {
  // Echoes of page input in error texts stay short.
  constexpr std::size_t kMax = 80;
  std::string shown(text.substr(0, kMax));
  if (text.size() > kMax) shown += "…";
  return Json(shown).dump(-1, ' ', true, Json::error_handler_t::replace);
}

void Dispatcher::add(const std::string& op, OpHandler handler) {
  if (!table_.emplace(op, std::move(handler)).second) {
    throw std::logic_error("operation " + op + " is registered twice");
  }
}

void Dispatcher::call(const std::string& op, const CallContext& caller, const Json& args,
                      const Reply& reply) const noexcept {
  try {
    auto it = table_.find(op);
    if (it == table_.end()) {
      reply.error(isCommandName(op) ? "unknown command: " + shownInError(op)
                                    : "not supported: " + shownInError(op));
      return;
    }
    it->second(caller, args, reply);
  } catch (const ArgumentError& e) {
    reply.error(e.what());
  } catch (const Json::exception& e) {
    reply.error(std::string("invalid arguments: ") + e.what());
  } catch (const std::exception& e) {
    reply.error(std::string("operation failed: ") + e.what());
  } catch (...) {
    reply.error("operation failed");
  }
}

std::string requireString(const Json& args, const std::string& name, const std::string& op) {
  if (args.is_object()) {
    auto it = args.find(name);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
  }
  throw ArgumentError("invalid args `" + name + "` for command `" + op + "`: expected a string");
}

}  // namespace velmorane
