/*
 * Hooks a Windows-subsystem program's standard streams to its parent's console and reads its
 * command line as UTF-8 arguments.
 */
#include "ProgramStart.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>

#include "WideText.h"

namespace sv {

void WriteToParentConsole() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  // A usable standard error handle means output already goes somewhere, so the console is left
  // alone.
  if (error != nullptr && error != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
}

std::vector<std::string> ProgramArguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace sv
