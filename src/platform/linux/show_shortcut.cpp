#include "platform/linux/show_shortcut.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <cstdio>

namespace velmorane::gtk {

namespace {

constexpr unsigned kModifiers = ControlMask | Mod1Mask;
// Num Lock (Mod2) and Caps Lock change the state a press arrives with; each
// combination is its own grab.
constexpr unsigned kLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

Display* xDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

}  // namespace

ShowShortcut::ShowShortcut(std::function<void()> onPress) : onPress_(std::move(onPress)) {
  Display* x = xDisplay();
  if (!x) return;
  keycode_ = XKeysymToKeycode(x, XK_v);
  if (keycode_ == 0) return;
  const Window root = DefaultRootWindow(x);
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  for (unsigned locks : kLocks)
    XGrabKey(x, keycode_, kModifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // BadAccess: another program has the key.
    gdk_x11_display_error_trap_push(display);
    for (unsigned locks : kLocks) XUngrabKey(x, keycode_, kModifiers | locks, root);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::fprintf(stderr,
                 "velmorane: Ctrl+Alt+V is taken by another program; the tray shows the widget\n");
    return;
  }
  grabbed_ = true;
  gdk_window_add_filter(gdk_get_default_root_window(), &ShowShortcut::filter, this);
}

ShowShortcut::~ShowShortcut() {
  if (!grabbed_) return;
  gdk_window_remove_filter(gdk_get_default_root_window(), &ShowShortcut::filter, this);
  if (Display* x = xDisplay()) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    for (unsigned locks : kLocks) XUngrabKey(x, keycode_, kModifiers | locks, DefaultRootWindow(x));
    gdk_x11_display_error_trap_pop_ignored(display);
  }
}

GdkFilterReturn ShowShortcut::filter(GdkXEvent* event, GdkEvent*, gpointer self) {
  auto* shortcut = static_cast<ShowShortcut*>(self);
  const auto* x = static_cast<const XEvent*>(event);
  if (x->type != KeyPress || static_cast<int>(x->xkey.keycode) != shortcut->keycode_ ||
      (x->xkey.state & kModifiers) != kModifiers)
    return GDK_FILTER_CONTINUE;
  try {
    shortcut->onPress_();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorane: showing the widget failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "velmorane: showing the widget failed\n");
  }
  return GDK_FILTER_REMOVE;
}

}  // namespace velmorane::gtk
