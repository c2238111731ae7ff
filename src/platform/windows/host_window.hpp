// The process's hidden top-level window, class "VelmoraneHost": it runs
// tasks posted to the UI thread, receives the tray's messages and the
// system's broadcasts (Explorer restarting, clock and power changes), and is
// how the installer and a second start find a running Velmorane. It is a real
// top-level window, not a message-only one, since only top-level windows get
// broadcasts such as TaskbarCreated.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace velmorane::win {

inline constexpr const wchar_t* kHostWindowClass = L"VelmoraneHost";
// Sent by a second start to the first instance's host window, which answers
// kShowWidgetAnswer: an answer only a running copy gives.
inline constexpr const wchar_t* kShowWidgetMessage = L"com.velmorane.widget.show";
inline constexpr LRESULT kShowWidgetAnswer = 0x564D5357;  // "VMSW"

class HostWindow {
 public:
  struct Handlers {
    std::function<void()> close;          // WM_CLOSE: end as quit_app does
    std::function<void()> sessionQuery;   // WM_QUERYENDSESSION: the session may end
    std::function<void()> sessionEnding;  // WM_ENDSESSION: ended right after it returns
    std::function<void()> sessionGoesOn;  // WM_ENDSESSION with FALSE: the end was cancelled
    std::function<void()> showWidget;     // a second start asked for the widget
    std::function<void()> clockChanged;   // once per burst of clock, zone or resume messages
    std::function<void()> taskbarCreated;
    // The displays, their scale or a system setting changed (the tray's icon
    // size may follow).
    std::function<void()> displayChanged;
    // The tray icon's callback message (uMsg kTrayMessage).
    std::function<void(WPARAM, LPARAM)> trayMessage;
    std::function<void(int)> hotKey;  // WM_HOTKEY: a key registered on this window, by its id
  };

  static constexpr UINT kTrayMessage = WM_APP + 1;

  explicit HostWindow(Handlers handlers);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  // Runs the task on the UI thread after those posted before it; any thread.
  void post(std::function<void()> task);

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
  void runTasks();
  void clockMessage();

  Handlers handlers_;
  HWND hwnd_ = nullptr;
  UINT taskbarCreated_ = 0;
  UINT showWidget_ = 0;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace velmorane::win
