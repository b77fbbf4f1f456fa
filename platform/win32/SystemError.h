#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "Result.h"

namespace sv {

// The system's words for an error code (FormatMessage), without the closing full stop and line
// break; the code in hexadecimal where the system has no words for it.
std::string SystemMessage(DWORD code);

// "WHAT PATH: REASON" for the calling thread's last error.
Error LastError(std::string_view what, std::string_view path);

}  // namespace sv
