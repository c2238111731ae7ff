#include "platform/windows/tray.hpp"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>

#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/windows/dpi.hpp"
#include "platform/windows/text.hpp"

namespace velmorane::win {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT kFirstCommand = 1;
// How often a refused icon is offered again (Windows refuses it while the
// shell is still starting at log-on).
constexpr UINT kRetryMs = 3000;

// The trays waiting to be added, by their thread timer.
std::map<UINT_PTR, Tray*>& retrying() {
  static std::map<UINT_PTR, Tray*> trays;
  return trays;
}

}  // namespace

UniqueIcon iconFromRgba(std::span<const std::uint8_t> rgba, int size) {
  if (size <= 0 || rgba.size() != static_cast<std::size_t>(size) * size * 4) return {};
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // rows top to bottom
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  UniqueBitmap color(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!color || !bits) return {};
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {  // RGBA to BGRA
    out[i] = rgba[i + 2];
    out[i + 1] = rgba[i + 1];
    out[i + 2] = rgba[i];
    out[i + 3] = rgba[i + 3];
  }
  // The alpha channel decides; the mask only has to exist.
  std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((size + 15) / 16 * 2) * size, 0);
  UniqueBitmap mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = color.get();
  info.hbmMask = mask.get();
  return UniqueIcon(CreateIconIndirect(&info));
}

UniqueIcon resourceIcon(int metric) {
  HICON icon = nullptr;
  if (FAILED(LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), metric, &icon)))
    return {};
  return UniqueIcon(icon);
}

Tray::Tray(HWND owner, UINT callbackMessage, const TraySpec& spec)
    : owner_(owner), callbackMessage_(callbackMessage), spec_(spec) {
  icon_ = resourceIcon(LIM_SMALL);
  if (icon_) iconSize_ = GetSystemMetrics(SM_CXSMICON);
  if (!icon_) icon_ = iconFromRgba(spec_.iconRgba, 32);
  if (!icon_) throw std::runtime_error("the tray icon cannot be made from the embedded image");
  // Refused now (the shell not ready): the program runs on and offers it
  // again until the shell takes it.
  if (!take()) {
    std::fprintf(stderr, "velmorane: the notification area refused the icon; trying again\n");
    retryLater();
  }
}

Tray::~Tray() {
  stopRetrying();
  if (!added_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = kIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

bool Tray::take() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = callbackMessage_;
  data.hIcon = icon_.get();
  const std::wstring tip = widen(spec_.tooltip);
  wcsncpy(data.szTip, tip.c_str(), std::size(data.szTip) - 1);
  // NIM_ADD waits 4 s for the shell and can report failure while the shell
  // still adds the icon; every later NIM_ADD then fails. An icon already
  // there takes our data as a change.
  if (!Shell_NotifyIconW(NIM_ADD, &data) && !Shell_NotifyIconW(NIM_MODIFY, &data)) return false;
  added_ = true;
  // Version 4: the menu comes with WM_CONTEXTMENU (mouse and keyboard alike)
  // and the click position rides in the message's wParam.
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

void Tray::setTooltip(const std::string& tooltip) {
  spec_.tooltip = tooltip;
  if (!added_) return;  // take() carries it when the icon is added
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = kIconId;
  // Version 4 shows the standard tooltip only with NIF_SHOWTIP.
  data.uFlags = NIF_TIP | NIF_SHOWTIP;
  // The core bounds the text to the field; the copy cuts all the same.
  const std::wstring tip = widen(tooltip);
  wcsncpy(data.szTip, tip.c_str(), std::size(data.szTip) - 1);
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
    // The icon is gone (the shell restarted): offered again, with this tip.
    added_ = false;
    retryLater();
  }
}

void Tray::followDpi() {
  // The notification area draws its icons at the taskbar's DPI, which
  // follows the primary display's scale without a sign-out, while
  // LoadIconMetric keeps to the DPI the process started with.
  const UINT dpi = dpiForWindow(FindWindowW(L"Shell_TrayWnd", nullptr));
  const int size = systemMetricForDpi(SM_CXSMICON, dpi);
  if (size <= 0 || size == iconSize_) return;
  UniqueIcon icon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                                IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
  if (!icon) return;  // no resource (a test): the embedded image stays
  if (added_) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = kIconId;
    data.uFlags = NIF_ICON;
    data.hIcon = icon.get();
    if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
      added_ = false;
      retryLater();
    }
  }
  // The shell keeps its own copy; the old one goes after the change.
  icon_ = std::move(icon);
  iconSize_ = size;
}

void Tray::readd() {
  // After Explorer restarts the icon is gone and is added anew; if it is
  // still there, it takes our data again.
  if (take()) {
    stopRetrying();
    followDpi();
    return;
  }
  added_ = false;
  retryLater();
}

void Tray::retryLater() {
  if (retryTimer_) return;
  retryTimer_ = SetTimer(nullptr, 0, kRetryMs, &Tray::retry);
  if (retryTimer_) retrying()[retryTimer_] = this;
}

void Tray::stopRetrying() {
  if (!retryTimer_) return;
  KillTimer(nullptr, retryTimer_);
  retrying().erase(retryTimer_);
  retryTimer_ = 0;
}

void CALLBACK Tray::retry(HWND, UINT, UINT_PTR timer, DWORD) {
  const auto it = retrying().find(timer);
  if (it == retrying().end()) {
    KillTimer(nullptr, timer);
    return;
  }
  Tray* tray = it->second;
  if (tray->take()) tray->stopRetrying();
}

bool Tray::showNotice(const std::wstring& title, const std::wstring& body,
                      std::function<void()> onClick) {
  if (!added_) return false;
  // While the user is presenting, in a full-screen game, busy or in quiet
  // time (Focus Assist), the shell holds balloons back: not shown, so not a
  // success. A shell that cannot say is taken to accept them.
  QUERY_USER_NOTIFICATION_STATE state = QUNS_ACCEPTS_NOTIFICATIONS;
  if (SUCCEEDED(SHQueryUserNotificationState(&state)) && state != QUNS_ACCEPTS_NOTIFICATIONS &&
      state != QUNS_APP)
    return false;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner_;
  data.uID = kIconId;
  data.uFlags = NIF_INFO;
  // The core bounds the texts to these fields; the copy cuts all the same.
  wcsncpy(data.szInfoTitle, title.c_str(), std::size(data.szInfoTitle) - 1);
  wcsncpy(data.szInfo, body.empty() ? L" " : body.c_str(), std::size(data.szInfo) - 1);
  data.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
    // The icon is gone (the shell restarted without telling us yet): no
    // notice, and the icon is offered again.
    added_ = false;
    retryLater();
    return false;
  }
  // A newer notification replaces the one shown, and its click action too.
  onNoticeClick_ = std::move(onClick);
  return true;
}

void Tray::handleMessage(WPARAM wp, LPARAM lp) {
  switch (LOWORD(lp)) {
    case NIN_BALLOONUSERCLICK:
      if (auto click = std::exchange(onNoticeClick_, nullptr)) {
        // Inside the window procedure: nothing may escape to Windows.
        try {
          click();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "velmorane: notification action failed: %s\n", e.what());
        }
      }
      break;
    case NIN_BALLOONTIMEOUT:
      onNoticeClick_ = nullptr;
      break;
    case WM_LBUTTONUP:
    case NIN_KEYSELECT:
      if (spec_.onPrimaryClick) spec_.onPrimaryClick();
      break;
    case WM_CONTEXTMENU:
      showMenu(POINT{GET_X_LPARAM(wp), GET_Y_LPARAM(wp)});
      break;
    default:
      break;
  }
}

void Tray::showMenu(POINT at) {
  UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  UINT command = kFirstCommand;
  for (const auto& item : spec_.menu) {
    if (item.id.empty()) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu.get(), MF_STRING, command, widen(item.text).c_str());
    }
    ++command;
  }
  // Without the foreground the menu would not close when clicked away from.
  SetForegroundWindow(owner_);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_BOTTOMALIGN,
                       at.x, at.y, owner_, nullptr));
  PostMessageW(owner_, WM_NULL, 0, 0);
  if (chosen < kFirstCommand || chosen - kFirstCommand >= spec_.menu.size()) return;
  const auto& item = spec_.menu[chosen - kFirstCommand];
  if (!item.id.empty() && spec_.onMenuItem) spec_.onMenuItem(item.id);
}

}  // namespace velmorane::win
