#include "lib/bridge.hpp"

#include <algorithm>

#include "lib/origin.hpp"

namespace velmorane {

namespace {

// Echoes of page input in error texts stay short.
std::string shown(std::string_view op) {
  constexpr std::size_t kMax = 80;
  std::string text(op.substr(0, kMax));
  if (op.size() > kMax) text += "…";
  return replyText(Json(text));
}

bool isOpChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

}  // namespace

std::optional<BridgeCall> parseBridgeMessage(std::string_view text) {
  std::optional<Json> parsed = parseJsonWithinDepth(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  Json& message = *parsed;

  auto op = message.find("op");
  if (op == message.end() || !op->is_string()) return std::nullopt;
  BridgeCall call{op->get<std::string>(), Json::object()};
  if (call.op.empty() || call.op.size() > 128) return std::nullopt;
  for (char c : call.op) {
    if (!isOpChar(c)) return std::nullopt;
  }
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    if (!args->is_object()) return std::nullopt;
    call.args = std::move(*args);
  }
  return call;
}

bool isCommandName(std::string_view op) { return op.find('.') == std::string_view::npos; }

void Bridge::handle(const CallContext& caller, std::string_view message,
                    const Reply& reply) const noexcept {
  try {
    auto call = parseBridgeMessage(message);
    if (!call) {
      reply.error("malformed message: expected {\"op\": string, \"args\": object}");
      return;
    }
    bool command = isCommandName(call->op);
    // Commands are open to every window of our pages; everything else also
    // needs the capability of the calling window.
    bool allowed =
        command ? isAppOrigin(caller.pageUrl)
                : std::any_of(capabilities_.begin(), capabilities_.end(), [&](const auto& c) {
                    return c.allows(caller.label, caller.pageUrl, call->op);
                  });
    if (!allowed) {
      reply.error("permission denied: " + shown(call->op) +
                  (isAppOrigin(caller.pageUrl) ? " is not allowed for window " + shown(caller.label)
                                               : " is not allowed from this page"));
      return;
    }
    const OpHandler* handler = dispatcher_.find(call->op);
    if (!handler) {
      reply.error(command ? "unknown command: " + shown(call->op)
                          : "not supported: " + shown(call->op));
      return;
    }
    (*handler)(caller, call->args, reply);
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

std::string replyText(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string bridgeScript(const std::string& label) {
  return R"JS((() => {
  'use strict';
  if (window.__VELMORANE__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.velmorane;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  let sink = null;
  const bridge = {
    label: )JS" +
         replyText(Json(label)) +
         R"JS(,
    invoke(op, args) {
      let message;
      try {
        message = JSON.stringify({ op, args: args === undefined ? {} : args });
      } catch (error) {
        return Promise.reject(error);
      }
      return post(message).then(
        (text) => (typeof text === 'string' ? JSON.parse(text) : null),
        (error) => { throw new Error(error instanceof Error ? error.message : String(error)); });
    },
    onEvent(next) { sink = typeof next === 'function' ? next : null; },
  };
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

std::string eventDeliveryScript(const std::string& event, const Json& payload) {
  // The payload travels as JSON text and is parsed in the page, so that it
  // arrives exactly as JSON.parse would give it ("__proto__" included).
  return "window.__VELMORANE__&&window.__VELMORANE__.__deliver(" + replyText(Json(event)) +
         ",JSON.parse(" + replyText(Json(replyText(payload))) + "));";
}

}  // namespace velmorane
