// One Velmorane per user session: a named mutex, and for a second start a
// message to the first instance's host window asking it to show the widget.
#pragma once

#include <string>

#include "platform/windows/com_ptr.hpp"

namespace velmorane::win {

class SingleInstance {
 public:
  // identifier: "com.velmorane.widget", giving the mutex
  // "Local\com.velmorane.widget". With `enforce` false (test automation) it
  // takes the mutex if it can and never hands over. `own` is this process's
  // host window, which is never asked.
  SingleInstance(const std::string& identifier, bool enforce, HWND own = nullptr);

  // True when another instance runs and was asked to show its widget.
  bool handedOver() const { return handedOver_; }

 private:
  UniqueHandle mutex_;
  bool handedOver_ = false;
};

}  // namespace velmorane::win
