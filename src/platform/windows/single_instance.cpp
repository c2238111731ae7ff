#include "platform/windows/single_instance.hpp"

#include <windows.h>

#include "platform/windows/host_window.hpp"
#include "platform/windows/text.hpp"

namespace velmorane::win {

SingleInstance::SingleInstance(const std::string& identifier, bool enforce, HWND own) {
  const std::wstring name = L"Local\\" + widen(identifier);
  mutex_.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
  const bool another = mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
  if (!another || !enforce) return;
  // The first instance may still be starting: its host window comes early,
  // but give it a few seconds.
  const UINT showWidget = RegisterWindowMessageW(kShowWidgetMessage);
  for (int attempt = 0; attempt < 50; ++attempt) {
    HWND first = nullptr;
    while ((first = FindWindowExW(nullptr, first, kHostWindowClass, nullptr))) {
      if (first == own) continue;
      DWORD process = 0;
      GetWindowThreadProcessId(first, &process);
      // Lets the first instance bring its widget to the front.
      if (process) AllowSetForegroundWindow(process);
      if (PostMessageW(first, showWidget, 0, 0)) {
        handedOver_ = true;
        return;
      }
    }
    Sleep(100);
  }
  // No window answered: the other holder is gone or stuck; run as usual.
}

}  // namespace velmorane::win
