// Calls from pages: parsing, the permission check and the one place that
// answers. Pages post {"op": "...", "args": {...}} as JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"
#include "lib/dispatch.hpp"

namespace velmorane {

struct BridgeCall {
  std::string op;
  Json args;  // always an object
};

// The call, or nullopt for a malformed or too deep message.
std::optional<BridgeCall> parseBridgeMessage(std::string_view text);

// Shell and facility operations are "area.operation"; the program's own
// commands are bare names.
bool isCommandName(std::string_view op);

class Bridge {
 public:
  Bridge(const Dispatcher& dispatcher, const std::vector<Capability>& capabilities)
      : dispatcher_(dispatcher), capabilities_(capabilities) {}

  // Answers one message through `reply`, now or (for handlers that keep it)
  // later. Never throws: every failure becomes an error answer.
  void handle(const CallContext& caller, std::string_view message,
              const Reply& reply) const noexcept;

 private:
  const Dispatcher& dispatcher_;
  const std::vector<Capability>& capabilities_;
};

// A value as JSON text for the page; invalid UTF-8 is replaced, not thrown on.
std::string replyText(const Json& value);

// The script the host injects into every page of a window at document start:
// it defines window.__VELMORANE__ for that window's label.
std::string bridgeScript(const std::string& label);

// The script that hands one event to the page's bridge.
std::string eventDeliveryScript(const std::string& event, const Json& payload);

}  // namespace velmorane
