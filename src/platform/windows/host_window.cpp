#include "platform/windows/host_window.hpp"

#include <cstdio>
#include <cwchar>
#include <stdexcept>

#include "platform/windows/text.hpp"

namespace velmorane::win {

namespace {

constexpr UINT kRunTasks = WM_APP;
constexpr UINT_PTR kClockTimer = 1;
// Clock, zone and resume messages come in bursts; one event covers a burst.
constexpr UINT kClockSettleMs = 250;

}  // namespace

HostWindow::HostWindow(Handlers handlers) : handlers_(std::move(handlers)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &HostWindow::proc;
  wc.hInstance = instance;
  wc.lpszClassName = kHostWindowClass;
  RegisterClassExW(&wc);  // already registered by an earlier HostWindow: fine
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  showWidget_ = RegisterWindowMessageW(kShowWidgetMessage);
  // Never shown: a tool window with no size, so it has no taskbar button either.
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, kHostWindowClass, L"Velmorane", WS_POPUP, 0, 0, 0, 0,
                          nullptr, nullptr, instance, this);
  if (!hwnd_)
    throw std::runtime_error("cannot create the host window: " + systemMessage(GetLastError()));
  // Elevated processes drop broadcasts from lower integrity unless allowed.
  ChangeWindowMessageFilterEx(hwnd_, taskbarCreated_, MSGFLT_ALLOW, nullptr);
  ChangeWindowMessageFilterEx(hwnd_, showWidget_, MSGFLT_ALLOW, nullptr);
}

HostWindow::~HostWindow() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

void HostWindow::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(hwnd_, kRunTasks, 0, 0);
}

void HostWindow::runTasks() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  for (auto& task : batch) {
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmorane: posted task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "velmorane: posted task failed\n");
    }
  }
}

void HostWindow::clockMessage() { SetTimer(hwnd_, kClockTimer, kClockSettleMs, nullptr); }

LRESULT CALLBACK HostWindow::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* owner = static_cast<HostWindow*>(create->lpCreateParams);
    owner->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  // Nothing may unwind into the system's dispatcher.
  try {
    return self->handle(msg, wp, lp);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorane: host window message failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "velmorane: host window message failed\n");
  }
  return 0;
}

LRESULT HostWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
  auto call = [](const std::function<void()>& f) {
    if (f) f();
  };
  switch (msg) {
    case kRunTasks:
      runTasks();
      return 0;
    case kTrayMessage:
      if (handlers_.trayMessage) handlers_.trayMessage(wp, lp);
      return 0;
    case WM_HOTKEY:
      if (handlers_.hotKey) handlers_.hotKey(static_cast<int>(wp));
      return 0;
    case WM_CLOSE:
      // The installer's polite request to end; the window itself stays
      // until the program has written what it must and ends.
      call(handlers_.close);
      return 0;
    case WM_QUERYENDSESSION:
      // Never in the way of a log-off or shutdown; the runtime may end from
      // now on, and that is no fault.
      call(handlers_.sessionQuery);
      return TRUE;
    case WM_ENDSESSION:
      // Logging off or shutting down: the system may end the process as soon
      // as this returns, so pending saves are written here. FALSE: someone
      // cancelled it, and the program goes on.
      call(wp ? handlers_.sessionEnding : handlers_.sessionGoesOn);
      return 0;
    case WM_TIMECHANGE:
      clockMessage();
      return 0;
    case WM_SETTINGCHANGE:
      if (lp && std::wcscmp(reinterpret_cast<const wchar_t*>(lp), L"TimeZone") == 0) clockMessage();
      call(handlers_.displayChanged);
      break;
    case WM_DISPLAYCHANGE:
    case WM_DPICHANGED:
      // A hidden window may not get WM_DPICHANGED; every top-level window
      // gets WM_DISPLAYCHANGE and the setting change that comes with a new scale.
      call(handlers_.displayChanged);
      break;
    case WM_POWERBROADCAST:
      if (wp == PBT_APMRESUMEAUTOMATIC || wp == PBT_APMRESUMESUSPEND) clockMessage();
      return TRUE;
    case WM_TIMER:
      if (wp == kClockTimer) {
        KillTimer(hwnd_, kClockTimer);
        call(handlers_.clockChanged);
        return 0;
      }
      break;
    default:
      if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        call(handlers_.taskbarCreated);
        return 0;
      }
      if (msg == showWidget_ && showWidget_ != 0) {
        call(handlers_.showWidget);
        return kShowWidgetAnswer;
      }
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

}  // namespace velmorane::win
