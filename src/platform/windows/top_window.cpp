#include "platform/windows/top_window.hpp"

#include <dwmapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <stdexcept>

#include "lib/window_shape.hpp"
#include "platform/windows/dpi.hpp"
#include "platform/windows/text.hpp"

namespace velmorane::win {

namespace {

int toPhysical(int logical, double scale) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

void registerClass(HICON icon, HICON smallIcon) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;  // replaced per window in WM_NCCREATE's owner
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Black is what DWM makes transparent in an extended frame; opaque windows
  // are covered by their web view at once.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.lpszClassName = kTopWindowClass;
  registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

TopWindow::TopWindow(const WindowOptions& options, HICON icon, Hooks hooks, HICON smallIcon)
    : options_(options), hooks_(std::move(hooks)), onBottom_(options.alwaysOnBottom) {
  if (!smallIcon) smallIcon = icon;
  registerClass(icon, smallIcon);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Created hidden at the logical position; the real placement needs the
  // DPI of the monitor the window landed on.
  const int x0 = options_.x.value_or(0);
  const int y0 = options_.y.value_or(0);
  HWND hwnd = CreateWindowExW(exStyle(), kTopWindowClass, widen(options_.title).c_str(), style(),
                              x0, y0, 1, 1, nullptr, nullptr, instance, nullptr);
  if (!hwnd) throw std::runtime_error("cannot create a window: " + systemMessage(GetLastError()));
  hwnd_ = hwnd;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TopWindow::proc));
  if (icon) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  }
  if (options_.transparent) {
    // The whole client area becomes DWM "glass": what the web view leaves
    // transparent shows the desktop behind the window.
    MARGINS margins{-1, -1, -1, -1};
    DwmExtendFrameIntoClientArea(hwnd_, &margins);
  }

  const double scale = scaleFactor();
  RECT client{0, 0, toPhysical(options_.width, scale), toPhysical(options_.height, scale)};
  RECT frame = frameForClient(client, style(), exStyle(), dpiForWindow(hwnd_));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  int x = toPhysical(x0, scale);
  int y = toPhysical(y0, scale);
  if (options_.center || !options_.x || !options_.y) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &info);
    x = info.rcWork.left + (info.rcWork.right - info.rcWork.left - width) / 2;
    y = info.rcWork.top + (info.rcWork.bottom - info.rcWork.top - height) / 2;
  }
  SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (onBottom_)
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TopWindow::~TopWindow() {
  if (hwnd_) {
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
}

DWORD TopWindow::style() const {
  if (!options_.decorations) return WS_POPUP | WS_CLIPCHILDREN;
  DWORD s = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (options_.resizable) s |= WS_THICKFRAME;
  if (options_.maximizable && options_.resizable) s |= WS_MAXIMIZEBOX;
  if (options_.minimizable) s |= WS_MINIMIZEBOX;
  return s;
}

DWORD TopWindow::exStyle() const {
  DWORD s = 0;
  // A tool window with no owner has no taskbar button.
  if (options_.skipTaskbar)
    s |= WS_EX_TOOLWINDOW;
  else
    s |= WS_EX_APPWINDOW;
  if (options_.alwaysOnTop && !options_.alwaysOnBottom) s |= WS_EX_TOPMOST;
  if (!options_.focusable) s |= WS_EX_NOACTIVATE;
  return s;
}

namespace {

// Someone is at work in another program's window: a start at log-on must
// not take the keyboard from it. The desktop and the taskbar are nobody's.
bool userIsElsewhere() {
  HWND foreground = GetForegroundWindow();
  if (!foreground) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  if (process == GetCurrentProcessId()) return false;
  wchar_t name[32] = {};
  GetClassNameW(foreground, name, static_cast<int>(std::size(name)));
  for (const wchar_t* shell : {L"Progman", L"WorkerW", L"Shell_TrayWnd"})
    if (std::wcscmp(name, shell) == 0) return false;
  return true;
}

}  // namespace

void TopWindow::showInitially() {
  if (!hwnd_ || shownOnce_ || !options_.visible) return;
  shownOnce_ = true;
  if (options_.focus && options_.focusable && !userIsElsewhere()) {
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
  } else {
    ShowWindow(hwnd_, SW_SHOWNA);
  }
}

void TopWindow::show() {
  if (!hwnd_) return;
  shownOnce_ = true;
  ShowWindow(hwnd_, IsWindowVisible(hwnd_) ? SW_SHOWNA : SW_SHOW);
}

void TopWindow::hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void TopWindow::close() {
  if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TopWindow::minimize() {
  if (hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}

void TopWindow::unminimize() {
  if (hwnd_ && IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
}

void TopWindow::setFocus() {
  if (!hwnd_ || !options_.focusable) return;
  if (!IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  BringWindowToTop(hwnd_);
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

void TopWindow::setAlwaysOnTop(bool onTop) {
  if (!hwnd_) return;
  if (onTop) onBottom_ = false;
  SetWindowPos(hwnd_, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TopWindow::setAlwaysOnBottom(bool onBottom) {
  if (!hwnd_) return;
  onBottom_ = onBottom;
  if (onBottom) {
    SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(hwnd_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TopWindow::setPosition(Point physical) {
  if (hwnd_)
    SetWindowPos(hwnd_, nullptr, physical.x, physical.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TopWindow::setSize(Size logical) {
  if (!hwnd_) return;
  // Within the window's own limits, as the user's resizing is.
  if (options_.minWidth) logical.width = std::max(logical.width, *options_.minWidth);
  if (options_.minHeight) logical.height = std::max(logical.height, *options_.minHeight);
  if (options_.maxWidth) logical.width = std::min(logical.width, *options_.maxWidth);
  if (options_.maxHeight) logical.height = std::min(logical.height, *options_.maxHeight);
  const double scale = scaleFactor();
  RECT client{0, 0, toPhysical(logical.width, scale), toPhysical(logical.height, scale)};
  RECT frame = frameForClient(client, style(), exStyle(), dpiForWindow(hwnd_));
  SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TopWindow::startDragging() {
  if (!hwnd_) return;
  // The system's own move loop, as a press on a caption starts it; posted,
  // so the loop does not run inside the web view's message callback.
  ReleaseCapture();
  POINT cursor{};
  GetCursorPos(&cursor);
  PostMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

double TopWindow::scaleFactor() const {
  return static_cast<double>(dpiForWindow(hwnd_)) / USER_DEFAULT_SCREEN_DPI;
}

Point TopWindow::outerPosition() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return {r.left, r.top};
}

Size TopWindow::innerSize() const {
  RECT r{};
  if (hwnd_) GetClientRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

Size TopWindow::outerSize() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

std::optional<MonitorInfo> TopWindow::currentMonitor() const {
  if (!hwnd_) return std::nullopt;
  HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoW(monitor, &info)) return std::nullopt;
  MonitorInfo m;
  m.name = narrow(info.szDevice);
  m.scaleFactor = scaleFactor();
  m.position = {info.rcMonitor.left, info.rcMonitor.top};
  m.size = {info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
  m.workAreaPosition = {info.rcWork.left, info.rcWork.top};
  m.workAreaSize = {info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top};
  return m;
}

void TopWindow::reloadIcons(UINT dpi) {
  // The title bar's and Alt+Tab's icons, sharp at the new scale; a program
  // without the icon resource (a test) keeps what it has.
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto load = [instance](int width, int height) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  };
  HICON bigIcon = load(systemMetricForDpi(SM_CXICON, dpi), systemMetricForDpi(SM_CYICON, dpi));
  HICON smallIcon =
      load(systemMetricForDpi(SM_CXSMICON, dpi), systemMetricForDpi(SM_CYSMICON, dpi));
  if (!bigIcon || !smallIcon) {
    if (bigIcon) DestroyIcon(bigIcon);
    if (smallIcon) DestroyIcon(smallIcon);
    return;
  }
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  // The old ones are no longer shown: freed after the swap.
  dpiIcon_.reset(bigIcon);
  dpiSmallIcon_.reset(smallIcon);
}

void TopWindow::setShape(const WindowShape& shape) {
  shape_ = shape;
  applyShape();
}

void TopWindow::applyShape() {
  if (!hwnd_) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  const auto rects = shapeRects(shape_, {client.right - client.left, client.bottom - client.top});
  if (!rects) {
    if (shaped_ && SetWindowRgn(hwnd_, nullptr, IsWindowVisible(hwnd_))) shaped_ = false;
    return;
  }
  // A window region is in window coordinates, the shape in the client's.
  POINT origin{0, 0};
  ClientToScreen(hwnd_, &origin);
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  const int dx = origin.x - frame.left;
  const int dy = origin.y - frame.top;
  UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
  if (!region) return;
  for (const Rect& r : *rects) {
    UniqueRegion piece(CreateRectRgn(dx + r.x, dy + r.y, dx + r.x + r.width, dy + r.y + r.height));
    if (!piece || CombineRgn(region.get(), region.get(), piece.get(), RGN_OR) == ERROR) return;
  }
  // The system owns a region it took.
  if (SetWindowRgn(hwnd_, region.get(), IsWindowVisible(hwnd_))) {
    region.release();
    shaped_ = true;
  }
}

bool TopWindow::isVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }

LRESULT CALLBACK TopWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TopWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return self->handle(msg, wp, lp);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorane: window message failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "velmorane: window message failed\n");
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT TopWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = hwnd_;
  switch (msg) {
    case WM_SHOWWINDOW:
      if (hooks_.visibility) hooks_.visibility(wp != FALSE && !IsIconic(hwnd));
      break;
    case WM_SIZE:
      if (hooks_.visibility &&
          (wp == SIZE_MINIMIZED || wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED))
        hooks_.visibility(wp != SIZE_MINIMIZED && IsWindowVisible(hwnd));
      if (hooks_.resized) {
        RECT client{};
        GetClientRect(hwnd, &client);
        hooks_.resized(client);
      }
      if (wp != SIZE_MINIMIZED) applyShape();
      return 0;
    case WM_MOVE:
      if (hooks_.moved) hooks_.moved();
      return 0;
    case WM_SETFOCUS:
      if (hooks_.focused) hooks_.focused();
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (onBottom_) {
        // Kept on the desktop: activation must not lift it.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        pos->hwndInsertAfter = HWND_BOTTOM;
        pos->flags &= ~static_cast<UINT>(SWP_NOZORDER);
      }
      break;
    case WM_DPICHANGED: {
      reloadIcons(HIWORD(wp));
      // Keep the logical size on a monitor of another scale.
      const RECT* suggested = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      // The logical limits, at this window's DPI, plus its frame: Windows
      // then keeps the user's resizing within them.
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const UINT dpi = dpiForWindow(hwnd);
      const double scale = dpi / 96.0;
      const RECT frame = frameForClient(RECT{0, 0, 0, 0}, style(), exStyle(), dpi);
      const int fw = frame.right - frame.left;
      const int fh = frame.bottom - frame.top;
      if (options_.minWidth) info->ptMinTrackSize.x = toPhysical(*options_.minWidth, scale) + fw;
      if (options_.minHeight) info->ptMinTrackSize.y = toPhysical(*options_.minHeight, scale) + fh;
      if (options_.maxWidth) info->ptMaxTrackSize.x = toPhysical(*options_.maxWidth, scale) + fw;
      if (options_.maxHeight) info->ptMaxTrackSize.y = toPhysical(*options_.maxHeight, scale) + fh;
      return 0;
    }
    case WM_SETTINGCHANGE:
      if (hooks_.settingChanged) hooks_.settingChanged();
      break;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_CLOSE && hooks_.userClose && hooks_.userClose()) return 0;
      break;
    case WM_ACTIVATE:
      // Alt+Tab back: the keyboard goes to the page's focused element, not
      // to this frame, which has nothing to type into.
      // The frame's default handling comes first (it takes the focus when
      // nothing inside has it).
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && hooks_.focused) {
        const LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
        hooks_.focused();
        return result;
      }
      break;
    case WM_CLOSE:
      if (!options_.closable) return 0;
      DestroyWindow(hwnd);
      return 0;
    case WM_NCDESTROY: {
      hwnd_ = nullptr;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      LRESULT result = DefWindowProcW(hwnd, msg, wp, lp);
      if (hooks_.destroyed) hooks_.destroyed();
      return result;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace velmorane::win
