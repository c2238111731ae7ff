/* Stands in for velmorane.exe in the installer tests: a GUI program with the
 * hidden VelmoraneHost window the installer asks to quit. Arguments: a file
 * to create once the window exists (without one, velmorane-stand-in.ready in
 * the temporary folder), and "ignore-close" to refuse WM_CLOSE like a hung
 * copy would. */
#include <wchar.h>
#include <windows.h>

static BOOL ignore_close;

static LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      if (!ignore_close) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE prev, PWSTR cmd, int show) {
  (void)prev, (void)cmd, (void)show;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  ignore_close = argc > 2 && wcscmp(argv[2], L"ignore-close") == 0;

  WNDCLASSW wc = {0};
  wc.lpfnWndProc = host_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"VelmoraneHost";
  if (!RegisterClassW(&wc)) return 3;
  if (!CreateWindowExW(0, L"VelmoraneHost", L"Velmorane", WS_OVERLAPPED, 0, 0, 0, 0, NULL, NULL,
                       instance, NULL))
    return 4;

  wchar_t ready_path[MAX_PATH + 32];
  if (argc > 1) {
    lstrcpynW(ready_path, argv[1], MAX_PATH + 32);
  } else {
    if (!GetTempPathW(MAX_PATH, ready_path)) return 5;
    lstrcatW(ready_path, L"velmorane-stand-in.ready");
  }
  HANDLE ready = CreateFileW(ready_path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  if (ready == INVALID_HANDLE_VALUE) return 5;
  CloseHandle(ready);

  MSG msg;
  while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
  return (int)msg.wParam;
}
