// A stand-in for the shell's notification area, for the tests under Wine:
// a "Shell_TrayWnd" window found before Wine's own, which refuses the first
// NIM_ADD calls as Windows does while the shell is still starting at log-on.
//
//   fake-tray.exe REFUSALS [late]
//
// With "late", a refused NIM_ADD still adds the icon, as when the shell takes
// it after the caller's 4 s SendMessageTimeout ran out: a later NIM_ADD is
// then refused (the icon exists) and NIM_MODIFY and NIM_DELETE accepted.
//
// Prints "ready" once it can be found, then a line for each call it gets:
// "<ms since ready> <add|modify|notice|delete|setversion|other> <accepted|refused>"
// ("notice" is a NIM_MODIFY that shows a notification); an accepted NIM_MODIFY
// carrying NIF_TIP is followed by "<ms> tip <text>", its line breaks as \n.
// After the first accepted add (without "late") it forgets the icon and
// broadcasts TaskbarCreated once, as a restarted Explorer does. Ends when its standard input
// closes.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int refusalsLeft = 0;
bool late = false;
bool iconThere = false;
bool announced = false;
DWORD readyAt = 0;
constexpr UINT_PTR kAnnounceTimer = 1;

const char* messageName(DWORD message) {
  switch (message) {
    case NIM_ADD:
      return "add";
    case NIM_MODIFY:
      return "modify";
    case NIM_DELETE:
      return "delete";
    case NIM_SETVERSION:
      return "setversion";
    default:
      return "other";
  }
}

void printTip(const WCHAR* tip, std::size_t units) {
  std::size_t length = 0;
  while (length < units && tip[length]) ++length;
  char text[4 * 128 + 1] = {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, tip, static_cast<int>(length), text,
                                        sizeof text - 1, nullptr, nullptr);
  std::printf("%lu tip ", GetTickCount() - readyAt);
  for (int i = 0; i < bytes; ++i) {
    if (text[i] == '\n')
      std::fputs("\\n", stdout);
    else
      std::putchar(text[i]);
  }
  std::putchar('\n');
}

LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
    const DWORD message = static_cast<DWORD>(data->dwData);
    // Wine's shell32 sends its own form of NOTIFYICONDATA; its uFlags is
    // the third 32-bit field.
    UINT flags = 0;
    if (data->cbData >= 12) std::memcpy(&flags, static_cast<const char*>(data->lpData) + 8, 4);
    // As the shell: one icon per owner and id, changed or removed only while
    // it is there.
    bool accept = true;
    if (message == NIM_ADD && refusalsLeft > 0) {
      --refusalsLeft;
      accept = false;
      if (late) iconThere = true;
    } else if (message == NIM_ADD) {
      accept = !iconThere;
      iconThere = true;
    } else if (message == NIM_MODIFY || message == NIM_DELETE || message == NIM_SETVERSION) {
      accept = iconThere;
      if (message == NIM_DELETE) iconThere = false;
    }
    const bool notice = message == NIM_MODIFY && (flags & NIF_INFO) != 0;
    std::printf("%lu %s %s\n", GetTickCount() - readyAt, notice ? "notice" : messageName(message),
                accept ? "accepted" : "refused");
    // Wine's form: hWnd, uID, uFlags, uCallbackMessage, then szTip[128].
    constexpr std::size_t kTipAt = 16;
    constexpr std::size_t kTipUnits = 128;
    if (accept && message == NIM_MODIFY && (flags & NIF_TIP) != 0 &&
        data->cbData >= kTipAt + kTipUnits * sizeof(WCHAR))
      printTip(reinterpret_cast<const WCHAR*>(static_cast<const char*>(data->lpData) + kTipAt),
               kTipUnits);
    std::fflush(stdout);
    if (accept && message == NIM_ADD && !announced && !late) {
      announced = true;
      SetTimer(hwnd, kAnnounceTimer, 1000, nullptr);
    }
    return accept ? TRUE : FALSE;
  }
  if (msg == WM_TIMER && wp == kAnnounceTimer) {
    KillTimer(hwnd, kAnnounceTimer);
    // A restarted Explorer holds no icons.
    iconThere = false;
    std::printf("%lu taskbar-created\n", GetTickCount() - readyAt);
    std::fflush(stdout);
    SendNotifyMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD WINAPI watchInput(LPVOID thread) {
  char buffer[64];
  while (std::fgets(buffer, sizeof buffer, stdin)) {
  }
  PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(thread)), WM_QUIT, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  refusalsLeft = argc > 1 ? std::atoi(argv[1]) : 0;
  late = argc > 2 && std::strcmp(argv[2], "late") == 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Shell_TrayWnd";
  if (!RegisterClassW(&wc)) return 1;
  // Topmost and made last: first in the z-order, where the shell's callers
  // look for the tray.
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0,
                              0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 1;
  readyAt = GetTickCount();
  std::printf("ready\n");
  std::fflush(stdout);
  CreateThread(nullptr, 0, watchInput,
               reinterpret_cast<LPVOID>(static_cast<UINT_PTR>(GetCurrentThreadId())), 0, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  DestroyWindow(hwnd);
  return 0;
}
