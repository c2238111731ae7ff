#include "lib/dispatch.hpp"

#include <cstdio>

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
