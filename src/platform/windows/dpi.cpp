#include "platform/windows/dpi.hpp"

namespace velmorane::win {

namespace {

template <class Fn>
Fn user32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

void ensurePerMonitorDpiAwareness() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (auto set = user32Function<SetContext>("SetProcessDpiAwarenessContext")) {
    // Fails harmlessly when the manifest already set it.
    set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  }
}

UINT dpiForWindow(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get = user32Function<GetDpi>("GetDpiForWindow");
  if (get && window) {
    const UINT dpi = get(window);
    if (dpi) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

int systemMetricForDpi(int index, UINT dpi) {
  using Metric = int(WINAPI*)(int, UINT);
  static const auto metric = user32Function<Metric>("GetSystemMetricsForDpi");
  if (metric) return metric(index, dpi);
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), 96);
}

RECT frameForClient(RECT client, DWORD style, DWORD exStyle, UINT dpi) {
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = user32Function<Adjust>("AdjustWindowRectExForDpi");
  if (adjust) {
    adjust(&client, style, FALSE, exStyle, dpi);
  } else {
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  }
  return client;
}

double textScaleFactor() {
  DWORD percent = 0;
  DWORD size = sizeof percent;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", L"TextScaleFactor",
                   RRF_RT_REG_DWORD, nullptr, &percent, &size) != ERROR_SUCCESS ||
      percent < 100 || percent > 225)
    return 1.0;
  return percent / 100.0;
}

}  // namespace velmorane::win
