// A window for the end-to-end tests, which logs what reaches it: its handle once shown, the
// keyboard focus coming and going, every key with the modifiers held at the time, and the mouse
// buttons. Started with CLASS TITLE LOG, or without arguments (as the agent starts programs):
// then its class is "sv" + its file's stem and its log "STEM.PID.log" beside it, so that the
// logs count the copies started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring logPath;

void Log(const std::string& line) {
  const HANDLE file =
      CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string Held() {
  std::string held;
  if (GetKeyState(VK_CONTROL) & 0x8000) held += "+ctrl";
  if (GetKeyState(VK_SHIFT) & 0x8000) held += "+shift";
  if (GetKeyState(VK_MENU) & 0x8000) held += "+alt";
  return held.empty() ? "none" : held.substr(1);
}

std::string Hex(std::uintptr_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string MouseLine(const char* what, LPARAM at) {
  return std::string(what) + " at " + std::to_string(static_cast<short>(LOWORD(at))) + " " +
         std::to_string(static_cast<short>(HIWORD(at)));
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_SETFOCUS:
      Log("focus in");
      return 0;
    case WM_KILLFOCUS:
      Log("focus out");
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Log("press " + Hex(w) + " held " + Held());
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      Log("release " + Hex(w) + " held " + Held());
      return 0;
    case WM_LBUTTONDOWN:
      Log(MouseLine("left press", l));
      return 0;
    case WM_LBUTTONUP:
      Log(MouseLine("left release", l));
      return 0;
    case WM_RBUTTONDOWN:
      Log(MouseLine("right press", l));
      return 0;
    case WM_RBUTTONUP:
      Log(MouseLine("right release", l));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring className;
  std::wstring title;
  if (argc == 4) {
    className = argv[1];
    title = argv[2];
    logPath = argv[3];
  } else {
    wchar_t module[MAX_PATH];
    const std::wstring path(module, GetModuleFileNameW(nullptr, module, MAX_PATH));
    const std::wstring stem =
        path.substr(0, path.find_last_of(L'.')).substr(path.find_last_of(L'\\') + 1);
    className = L"sv" + stem;
    title = L"Test " + stem;
    logPath = path.substr(0, path.find_last_of(L'.')) + L"." +
              std::to_wstring(GetCurrentProcessId()) + L".log";
  }
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className.c_str();
  RegisterClassW(&windowClass);
  const HWND window =
      CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  Log("window " + Hex(reinterpret_cast<std::uintptr_t>(window)));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
