// The notification-area icon through Shell_NotifyIconW, its right-button
// menu, and its return when Explorer restarts.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "lib/backend.hpp"
#include "platform/windows/com_ptr.hpp"

namespace velmorane::win {

// An icon from 32 × 32 RGBA rows (top to bottom), or an empty handle.
UniqueIcon iconFromRgba(std::span<const std::uint8_t> rgba, int size);

// The program's multi-size icon resource at the system's small (LIM_SMALL)
// or large (LIM_LARGE) size for the current DPI, or an empty handle.
UniqueIcon resourceIcon(int metric);

class Tray final : public TrayIcon {
 public:
  // `owner` receives the icon's callback messages as `callbackMessage`.
  Tray(HWND owner, UINT callbackMessage, const TraySpec& spec);
  ~Tray() override;
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // From the owner window: the callback message's parameters.
  void handleMessage(WPARAM wp, LPARAM lp);
  // Explorer started again (TaskbarCreated): add the icon anew.
  void readd();
  // The icon's notification (a balloon; a toast on Windows 10 and 11).
  // `onClick` runs when the user clicks it; false when it is not shown: no
  // icon, or the user is presenting, busy or in quiet time.
  bool showNotice(const std::wstring& title, const std::wstring& body,
                  std::function<void()> onClick);
  // The icon is in the notification area now.
  bool shown() const override { return added_; }
  // Kept for the icon's next add; the icon there now shows it at once.
  void setTooltip(const std::string& tooltip) override;
  // The displays or their scale may have changed: the icon is drawn again
  // at the notification area's small-icon size, when that changed.
  void followDpi();

 private:
  bool take();
  void retryLater();
  void stopRetrying();
  static void CALLBACK retry(HWND, UINT, UINT_PTR timer, DWORD);
  void showMenu(POINT at);

  HWND owner_;
  UINT callbackMessage_;
  TraySpec spec_;
  UniqueIcon icon_;
  int iconSize_ = 0;  // of icon_ when it came from the resource at that size
  bool added_ = false;
  std::function<void()> onNoticeClick_;  // of the notification shown now
  UINT_PTR retryTimer_ = 0;
};

}  // namespace velmorane::win
