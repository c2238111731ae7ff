// Notices when the wall clock may have moved under the pages: a resume from
// suspend (logind's PrepareForSleep(false) on the system bus), a step of the
// system clock (a real-time timerfd cancelled on any set), and a change of the
// local time zone (the folder of /etc/localtime). None of them wakes the
// process on a schedule.
#pragma once

#include <functional>
#include <memory>

namespace velmorane::gtk {

class ClockWatch {
 public:
  // `changed` runs on the main loop, once per burst of events (a resume
  // usually brings both the sleep signal and a clock step). A source that
  // cannot be set up is left out; the others still work.
  explicit ClockWatch(std::function<void()> changed);
  ~ClockWatch();
  ClockWatch(const ClockWatch&) = delete;
  ClockWatch& operator=(const ClockWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorane::gtk
