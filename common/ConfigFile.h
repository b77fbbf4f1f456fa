#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ConfigPaths.h"
#include "Files.h"
#include "Result.h"

namespace sv {

// The installation values of config.ini, lines 1 to 7.
struct ConfigValues {
  std::uint8_t programCount = 0;
  std::uint8_t buttonCount = 0;
  std::int32_t volumeRepeatDelay = 0;  // ticks
  std::int32_t buttonRepeatDelay = 0;  // ticks
  std::int32_t tickIntervalMs = 0;
  std::int32_t readTimeoutMs = 0;
  std::uint8_t aaAllowance = 0;
};

inline constexpr int kMaxButtonCount = 11;

// The largest config.ini read: it holds eight numbers.
inline constexpr std::size_t kConfigIniSizeLimit = 1 << 20;

// The constant added to each of lines 1 to 7 before the terms are combined into the check value.
inline constexpr std::array<std::int32_t, 7> kCheckAddends = {19, 83, 7, 61, 29, 47, 5};

// The exclusive-or of the seven terms value + addend; nothing when a term overflows 32 bits.
std::optional<std::int32_t> CheckValue(const std::array<std::int64_t, 7>& values);

// Why the agent's reader refuses these values of lines 1 to 7, as "line N: what is wrong" (a value
// does not fit its type, the program count is 0, the button count is not 1 to 11, a term
// overflows); nothing when it accepts them.
std::optional<std::string> RefusalOfValues(const std::array<std::int64_t, 7>& values);

// Reads and checks config.ini. Refused, with the reason, when the file is missing or cannot be
// read (see Files::ReadAll), has fewer than eight lines, a value does not fit its type, the
// program count is 0, the button count is 0 or above 11, a term overflows, or line 8 is not the
// check value of lines 1 to 7.
Result<ConfigValues> ReadConfigFile(const Files& files, const ConfigPaths& paths);

}  // namespace sv
