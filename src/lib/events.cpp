#include "lib/events.hpp"

#include <algorithm>

namespace velmorane {

namespace {

std::string requireEventName(const Json& args, const std::string& op) {
  std::string event = requireString(args, "event", op);
  if (!isValidEventName(event)) {
    throw ArgumentError("invalid args `event` for command `" + op +
                        "`: letters, digits and -/:_ only");
  }
  return event;
}

Json payloadOf(const Json& args) {
  auto it = args.find("payload");
  return it == args.end() ? Json(nullptr) : *it;
}

}  // namespace

void EventHub::listen(const std::string& label, const std::string& event) {
  auto [it, added] = events_.try_emplace(label);
  if (added) order_.push_back(label);
  it->second.insert(event);
}

void EventHub::unlisten(const std::string& label, const std::string& event) {
  auto it = events_.find(label);
  if (it == events_.end()) return;
  it->second.erase(event);
  if (it->second.empty()) forget(label);
}

void EventHub::forget(const std::string& label) {
  events_.erase(label);
  order_.erase(std::remove(order_.begin(), order_.end(), label), order_.end());
}

std::vector<std::string> EventHub::listenersOf(const std::string& event) const {
  std::vector<std::string> labels;
  for (const auto& label : order_) {
    auto it = events_.find(label);
    if (it != events_.end() && it->second.contains(event)) labels.push_back(label);
  }
  return labels;
}

bool isValidEventName(const std::string& event) {
  if (event.empty() || event.size() > 128) return false;
  return std::all_of(event.begin(), event.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

void broadcastEvent(const EventHub& hub, EventSink& sink, const std::string& event,
                    const Json& payload) {
  for (const auto& label : hub.listenersOf(event)) sink.deliver(label, event, payload);
}

void addEventOps(Dispatcher& dispatcher, EventHub& hub, EventSink& sink) {
  dispatcher.add("event.listen",
                 [&hub](const CallContext& caller, const Json& args, const Reply& reply) {
                   hub.listen(caller.label, requireEventName(args, "event.listen"));
                   reply.value(nullptr);
                 });
  dispatcher.add("event.unlisten",
                 [&hub](const CallContext& caller, const Json& args, const Reply& reply) {
                   hub.unlisten(caller.label, requireEventName(args, "event.unlisten"));
                   reply.value(nullptr);
                 });
  dispatcher.add("event.emit",
                 [&hub, &sink](const CallContext&, const Json& args, const Reply& reply) {
                   std::string event = requireEventName(args, "event.emit");
                   broadcastEvent(hub, sink, event, payloadOf(args));
                   reply.value(nullptr);
                 });
  dispatcher.add("event.emit_to",
                 [&hub, &sink](const CallContext&, const Json& args, const Reply& reply) {
                   std::string target = requireString(args, "label", "event.emit_to");
                   std::string event = requireEventName(args, "event.emit_to");
                   Json payload = payloadOf(args);
                   for (const auto& label : hub.listenersOf(event)) {
                     if (label == target) sink.deliver(label, event, payload);
                   }
                   reply.value(nullptr);
                 });
}

}  // namespace velmorane
