#include "lib/bridge.hpp"

#include <algorithm>
#include <cstdio>

#include "lib/origin.hpp"

namespace velmorane {

namespace {

bool isOpChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

bool isIdChar(char c) { return isOpChar(c) || c == '-' || c == ':'; }

// The message as a JSON object, or nullopt for anything else.
std::optional<Json> parseObject(std::string_view text) {
  auto message = parseJsonWithinDepth(text);
  if (!message || !message->is_object()) return std::nullopt;
  return message;
}

std::optional<BridgeCall> callFrom(Json& message) {
  auto id = bridgeMessageId(message);
  auto op = message.find("op");
  if (!id || op == message.end() || !op->is_string()) return std::nullopt;
  BridgeCall call{std::move(*id), op->get<std::string>(), Json::object()};
  if (call.op.empty() || call.op.size() > 128) return std::nullopt;
  if (!std::all_of(call.op.begin(), call.op.end(), isOpChar)) return std::nullopt;
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return std::nullopt;
    call.args = std::move(*args);
  }
  return call;
}

}  // namespace

std::optional<Json> bridgeMessageId(const Json& message) {
  if (!message.is_object()) return std::nullopt;
  auto id = message.find("id");
  if (id == message.end()) return std::nullopt;
  // Whole numbers that survive a trip through a JavaScript number.
  constexpr std::uint64_t kMaxSafe = (std::uint64_t{1} << 53) - 1;
  if (id->is_number_unsigned() && id->get<std::uint64_t>() <= kMaxSafe) return *id;
  if (id->is_number_integer() && !id->is_number_unsigned()) {
    auto n = id->get<std::int64_t>();
    if (n >= 0) return *id;
  }
  if (id->is_string()) {
    const auto& text = id->get_ref<const std::string&>();
    if (!text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), isIdChar))
      return *id;
  }
  return std::nullopt;
}

std::optional<BridgeCall> parseBridgeMessage(std::string_view text) {
  auto message = parseObject(text);
  if (!message) return std::nullopt;
  return callFrom(*message);
}

std::optional<std::string> Bridge::refusal(const CallContext& caller, std::string_view op) const {
  bool ours = isAppOrigin(caller.pageUrl);
  bool allowed = isCommandName(op)
                     ? ours
                     : std::any_of(capabilities_.begin(), capabilities_.end(), [&](const auto& c) {
                         return c.allows(caller.label, caller.pageUrl, op);
                       });
  if (allowed) return std::nullopt;
  return "permission denied: " + shownInError(op) +
         (ours ? " is not allowed for window " + shownInError(caller.label)
               : " is not allowed from this page");
}

void Bridge::handle(const CallContext& caller, std::string_view message,
                    Settle settle) const noexcept {
  try {
    auto parsed = parseObject(message);
    auto id = parsed ? bridgeMessageId(*parsed) : std::nullopt;
    if (!id) {
      std::fprintf(stderr, "velmorane: dropped a bridge message with no call id from window %s\n",
                   shownInError(caller.label).c_str());
      return;
    }
    Reply reply([settle = std::move(settle), id = *id](bool ok, const Json& payload) {
      settle(id, ok, payload);
    });
    auto call = callFrom(*parsed);
    if (!call) {
      reply.error(
          "malformed message: expected {\"id\": number or string, \"op\": string, "
          "\"args\": object}");
      return;
    }
    if (auto refused = refusal(caller, call->op)) {
      reply.error(*refused);
      return;
    }
    dispatcher_.call(call->op, caller, call->args, reply);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorane: bridge call failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "velmorane: bridge call failed\n");
  }
}

std::string replyText(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string bridgeScript(const std::string& label, const std::string& postFunction) {
  // Ids carry a token of this page, so an answer meant for a page that has
  // since been replaced settles nothing in its successor.
  return R"JS((() => {
  'use strict';
  if (window.__VELMORANE__) return;
  const post = ()JS" +
         postFunction + R"JS();
  if (typeof post !== 'function') return;
  const page = Math.random().toString(36).slice(2, 10) || 'p';
  const pending = new Map();
  let serial = 0;
  let sink = null;
  const bridge = {
    label: )JS" +
         replyText(Json(label)) +
         R"JS(,
    invoke(op, args) {
      const id = page + '.' + (++serial);
      let message;
      try {
        message = JSON.stringify({ id, op, args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        try {
          post(message);
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
    onEvent(next) { sink = typeof next === 'function' ? next : null; },
  };
  Object.defineProperty(bridge, '__settle', {
    value(id, ok, payload) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(payload);
      else call.reject(new Error(typeof payload === 'string' ? payload : String(payload)));
    },
  });
  Object.defineProperty(bridge, '__deliver', {
    value(event, payload) {
      if (!sink) return;
      try { sink(event, payload); } catch (error) { console.error('[events] sink failed:', error); }
    },
  });
  Object.defineProperty(window, '__VELMORANE__', { value: Object.freeze(bridge) });
})();
)JS";
}

namespace {

// The value travels as JSON text and is parsed in the page, so that it
// arrives exactly as JSON.parse would give it ("__proto__" included).
std::string parsedInPage(const Json& value) {
  return "JSON.parse(" + replyText(Json(replyText(value))) + ")";
}

}  // namespace

std::string settleScript(const Json& id, bool ok, const Json& payload) {
  return "window.__VELMORANE__&&window.__VELMORANE__.__settle(" + replyText(id) + "," +
         (ok ? "true," : "false,") + parsedInPage(payload) + ");";
}

std::string eventDeliveryScript(const std::string& event, const Json& payload) {
  return "window.__VELMORANE__&&window.__VELMORANE__.__deliver(" + replyText(Json(event)) + "," +
         parsedInPage(payload) + ");";
}

}  // namespace velmorane
