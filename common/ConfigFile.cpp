#include "ConfigFile.h"

#include <limits>
#include <string>

#include "NumberText.h"
#include "TextLines.h"

namespace sv {

// The values are 64-bit so that value plus addend is formed without overflow before the range
// test; a program count of 3, for example, gives the term 3 + 19 = 22.
std::optional<std::int32_t> CheckValue(const std::array<std::int64_t, 7>& values) {
  std::int32_t check = 0;
  for (std::size_t line = 0; line < values.size(); ++line) {
    std::int64_t term = values[line] + kCheckAddends[line];
    if (term < std::numeric_limits<std::int32_t>::min() ||
        term > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    // The terms are combined by exclusive-or; each line's own addend is what ties a value to its
    // line.
    check ^= static_cast<std::int32_t>(term);
  }
  return check;
}

namespace {

// One line's name for messages and the inclusive range of the field type that line is read into.
struct LineRule {
  const char* what;
  std::int64_t lowest;
  std::int64_t highest;
};

constexpr std::int64_t kInt32Low = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32High = std::numeric_limits<std::int32_t>::max();

// Lines 1 to 7: the value each holds and the range of its type.
constexpr std::array<LineRule, 7> kLineRules = {{
    {"program count", 0, 255},
    {"button count", 0, 255},
    {"volume repeat delay", kInt32Low, kInt32High},
    {"button repeat delay", kInt32Low, kInt32High},
    {"tick interval", kInt32Low, kInt32High},
    {"read time-out", kInt32Low, kInt32High},
    {"AA allowance", 0, 255},
}};

std::string OnLine(std::size_t line, std::string_view what) {
  return "line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

std::optional<std::string> RefusalOfValues(const std::array<std::int64_t, 7>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const LineRule& rule = kLineRules[i];
    if (values[i] < rule.lowest || values[i] > rule.highest) {
      return OnLine(i + 1, "the " + std::string(rule.what) + " is out of range");
    }
  }
  if (values[0] == 0) return OnLine(1, "the program count is 0");
  if (values[1] == 0 || values[1] > kMaxButtonCount) {
    return OnLine(2, "the button count must be 1 to 11");
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::int64_t term = values[i] + kCheckAddends[i];
    if (term < kInt32Low || term > kInt32High) {
      return OnLine(i + 1,
                    "the " + std::string(kLineRules[i].what) + " is too large for the check");
    }
  }
  return std::nullopt;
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
  // Every line is still parsed after a failure, but only the first failing line's message is kept.
  auto read = [&]<typename T>(T& field, int line, const char* what) {
    auto value = ReadNumberAs<T>(lines[line - 1]);
    if (value) {
      field = *value;
    } else if (!firstError) {
      firstError = Error{paths.configIni + " line " + std::to_string(line) + ": the " + what +
                         " is out of range"};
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

  const std::array<std::int64_t, 7> numbers = {values.programCount,      values.buttonCount,
                                               values.volumeRepeatDelay, values.buttonRepeatDelay,
                                               values.tickIntervalMs,    values.readTimeoutMs,
                                               values.aaAllowance};
  if (auto refusal = RefusalOfValues(numbers)) return Error{paths.configIni + " " + *refusal};
  // The values passed the overflow check above.
  const std::int32_t expected = *CheckValue(numbers);
  if (expected != check) {
    return Error{paths.configIni +
                 " line 8: the check value does not match lines 1 to 7, which give " +
                 std::to_string(expected)};
  }
  return values;
}

}  // namespace sv
