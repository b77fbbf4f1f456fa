#include "ConfigFile.h"

#include <limits>
#include <string>

#include "NumberText.h"
#include "TextLines.h"

namespace sv {

std::optional<std::int32_t> CheckValue(const std::array<std::int64_t, 7>& values) {
  std::int32_t check = 0;
  for (std::size_t line = 0; line < values.size(); ++line) {
    std::int64_t term = values[line] + kCheckAddends[line];
    if (term < std::numeric_limits<std::int32_t>::min() ||
        term > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    check ^= static_cast<std::int32_t>(term);
  }
  return check;
}

Result<ConfigValues> ReadConfigFile(const Files& files, const ConfigPaths& paths) {
  if (!files.EntryExists(paths.configIni)) return Error{paths.configIni + " does not exist"};
  auto content = files.ReadAll(paths.configIni, kConfigIniSizeLimit);
  if (!content) return content.error();
  std::array<std::string_view, 8> lines;
  LineReader reader(*content);
  for (std::size_t count = 0; count < lines.size(); ++count) {
    auto line = reader.Next();
    if (!line) {
      return Error{paths.configIni + " has " + std::to_string(count) + " lines; eight are needed"};
    }
    lines[count] = *line;
  }

  ConfigValues values;
  std::int32_t check = 0;
  std::optional<Error> firstError;
  auto read = [&]<typename T>(T& field, int line, const char* what) {
    auto value = ReadNumberAs<T>(lines[line - 1]);
    if (value) {
      field = *value;
    } else if (!firstError) {
      firstError = Error{"line " + std::to_string(line) + " (" + what + ") is out of range"};
    }
  };
  read(values.programCount, 1, "program count");
  read(values.buttonCount, 2, "button count");
  read(values.volumeRepeatDelay, 3, "volume repeat delay");
  read(values.buttonRepeatDelay, 4, "button repeat delay");
  read(values.tickIntervalMs, 5, "tick interval");
  read(values.readTimeoutMs, 6, "read time-out");
  read(values.aaAllowance, 7, "AA allowance");
  read(check, 8, "check value");
  if (firstError) return *firstError;

  if (values.programCount == 0) return Error{"the program count (line 1) is 0"};
  if (values.buttonCount == 0 || values.buttonCount > kMaxButtonCount) {
    return Error{"the button count (line 2) must be 1 to 11"};
  }
  auto expected = CheckValue({values.programCount, values.buttonCount, values.volumeRepeatDelay,
                              values.buttonRepeatDelay, values.tickIntervalMs, values.readTimeoutMs,
                              values.aaAllowance});
  if (!expected) return Error{"a value is too large for the check"};
  if (*expected != check) return Error{"the check value (line 8) does not match"};
  return values;
}

}  // namespace sv
