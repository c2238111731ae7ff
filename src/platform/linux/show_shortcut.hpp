// The key that brings the widget back from anywhere: a passive grab of
// Ctrl+Alt+V on the X root window, whatever the lock keys. Under Wayland an
// X client's grab reaches only X windows, so there it works only while an X
// window has the focus.
#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace velmorane::gtk {

class ShowShortcut {
 public:
  // Grabs the key; `onPress` runs on the UI thread. When another program
  // holds the key, says so on standard error and grabs nothing.
  explicit ShowShortcut(std::function<void()> onPress);
  ~ShowShortcut();  // releases the grab
  ShowShortcut(const ShowShortcut&) = delete;
  ShowShortcut& operator=(const ShowShortcut&) = delete;

  bool grabbed() const { return grabbed_; }

 private:
  static GdkFilterReturn filter(GdkXEvent* event, GdkEvent*, gpointer self);

  std::function<void()> onPress_;
  int keycode_ = 0;
  bool grabbed_ = false;
};

}  // namespace velmorane::gtk
