// A program for the process tests: writes the directory it was started in, and its command line,
// to "started.txt" beside itself.

#include <windows.h>

#include <string>

int wmain() {
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring path(module, length);
  path.resize(path.find_last_of(L'\\') + 1);
  path += L"started.txt";
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  const std::wstring text = std::wstring(current) + L"\n" + GetCommandLineW();
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
            nullptr);
  CloseHandle(file);
  return 0;
}
