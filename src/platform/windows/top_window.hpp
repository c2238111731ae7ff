// A top-level Win32 window made from WindowOptions, with the geometry, focus
// and stacking requests of NativeWindow. The web view inside it is someone
// else's (WebWindow); this part needs none, so it is tested under Wine.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "lib/backend.hpp"
#include "lib/window_options.hpp"
#include "platform/windows/com_ptr.hpp"

namespace velmorane::win {

inline constexpr const wchar_t* kTopWindowClass = L"VelmoraneWindow";

class TopWindow {
 public:
  struct Hooks {
    std::function<void(RECT client)> resized;  // the client area changed size
    std::function<void()> moved;               // the window moved on screen
    std::function<void()> focused;             // the window took the keyboard focus
    std::function<void()> destroyed;           // the window is gone
    std::function<void(bool)> visibility;      // shown and not minimised, or not
    // The user asked to close it (Alt+F4, the system menu): true when the
    // hook dealt with it, and the window stays.
    std::function<bool()> userClose;
    std::function<void()> settingChanged;  // WM_SETTINGCHANGE (text size among others)
  };

  // `smallIcon` is the title bar's and taskbar's small icon; `icon` stands
  // in for it when there is none.
  TopWindow(const WindowOptions& options, HICON icon, Hooks hooks, HICON smallIcon = nullptr);
  ~TopWindow();
  TopWindow(const TopWindow&) = delete;
  TopWindow& operator=(const TopWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  bool destroyed() const { return hwnd_ == nullptr; }

  // Shows the window as the options asked (visible, focused) once its
  // content is ready to be drawn.
  void showInitially();

  void show();
  void hide();
  void close();
  void minimize();
  void unminimize();
  void setFocus();
  void setAlwaysOnTop(bool onTop);
  void setAlwaysOnBottom(bool onBottom);
  void setPosition(Point physical);
  void setSize(Size logical);
  void startDragging();
  // Kept through resizes (a new DPI among them); see NativeWindow::setShape.
  void setShape(const WindowShape& shape);

  double scaleFactor() const;
  Point outerPosition() const;
  Size innerSize() const;
  Size outerSize() const;
  std::optional<MonitorInfo> currentMonitor() const;
  bool isVisible() const;

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
  DWORD style() const;
  DWORD exStyle() const;

  void reloadIcons(UINT dpi);
  void applyShape();

  WindowOptions options_;
  Hooks hooks_;
  // The program's icon drawn for this window's DPI, once it changed.
  UniqueIcon dpiIcon_;
  UniqueIcon dpiSmallIcon_;
  HWND hwnd_ = nullptr;
  bool onBottom_ = false;
  bool shownOnce_ = false;
  WindowShape shape_;
  bool shaped_ = false;  // a window region is set
};

}  // namespace velmorane::win
