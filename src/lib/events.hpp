// Events between windows: which window listens for what, and the four event
// operations. Delivery into a page is the platform's part.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/dispatch.hpp"

namespace velmorane {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Hands one event to the page of the window with this label, after every
  // event handed to it before.
  virtual void deliver(const std::string& label, const std::string& event, const Json& payload) = 0;
};

class EventHub {
 public:
  void listen(const std::string& label, const std::string& event);
  void unlisten(const std::string& label, const std::string& event);
  // The window's page went away (closed, reloaded, navigated): its listeners go too.
  void forget(const std::string& label);
  // Labels listening for the event, in the order they started listening.
  std::vector<std::string> listenersOf(const std::string& event) const;

 private:
  std::vector<std::string> order_;  // labels, first listen first
  std::map<std::string, std::set<std::string>, std::less<>> events_;
};

// Sent by the host to every listening window, with a null payload, when the
// wall clock may have moved under the pages: resume from sleep, a clock step,
// a time-zone change. Pages read the time again.
inline constexpr const char* kClockChangedEvent = "clock-changed";

// Event names: letters, digits and -/:_ only.
bool isValidEventName(const std::string& event);

// Hands the event to every window listening for it, first listener first.
void broadcastEvent(const EventHub& hub, EventSink& sink, const std::string& event,
                    const Json& payload);

void addEventOps(Dispatcher& dispatcher, EventHub& hub, EventSink& sink);

}  // namespace velmorane
