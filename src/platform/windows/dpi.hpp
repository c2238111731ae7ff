// Per-monitor DPI, through functions looked up at run time where older
// Windows 10 releases lack them, each with a fallback.
#pragma once

#include <windows.h>

namespace velmorane::win {

// Makes the process per-monitor aware (v2) when the manifest did not.
void ensurePerMonitorDpiAwareness();

// The window's DPI (96 at 100 %).
UINT dpiForWindow(HWND window);

// Settings → Accessibility → Text size against 100 % (1 to 2.25; 1 when unset).
double textScaleFactor();

// GetSystemMetrics at `dpi` (SM_CXSMICON, say).
int systemMetricForDpi(int index, UINT dpi);

// The outer rectangle a frame of this style needs around `client`, at `dpi`.
RECT frameForClient(RECT client, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace velmorane::win
