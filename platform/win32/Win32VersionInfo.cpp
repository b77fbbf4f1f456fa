/*
 * Reads the Windows version from RtlGetVersion, which is looked up in ntdll at run time. Also
 * reads shell32's major file version from its version resource. Either one gives nothing when a
 * lookup or call fails.
 */
#include "Win32VersionInfo.h"

#include <windows.h>

#include <vector>

namespace sv {

std::optional<WindowsVersion> Win32VersionInfo::OsVersion() const {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Looked up by name rather than linked, and it reports the real version, where GetVersionEx can
  // report a lower one to programs without a manifest.
  const FARPROC found = ntdll == nullptr ? nullptr : GetProcAddress(ntdll, "RtlGetVersion");
  // Through void(*)() first: a FARPROC names no signature of its own.
  const auto rtlGetVersion =
      reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void (*)()>(found));
  if (rtlGetVersion == nullptr) return std::nullopt;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A nonzero status means failure.
  if (rtlGetVersion(&info) != 0) return std::nullopt;
  return WindowsVersion{static_cast<int>(info.dwMajorVersion),
                        static_cast<int>(info.dwMinorVersion)};
}

std::optional<std::int16_t> Win32VersionInfo::ShellMajorVersion() const {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(L"shell32.dll", &ignored);
  if (size == 0) return std::nullopt;
  std::vector<std::uint8_t> data(size);
  if (!GetFileVersionInfoW(L"shell32.dll", 0, size, data.data())) return std::nullopt;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof *fixed) {
    return std::nullopt;
  }
  // The high word of the most significant part is the major version; for example, 6.1.x.y gives 6.
  return static_cast<std::int16_t>(HIWORD(fixed->dwFileVersionMS));
}

}  // namespace sv
