// config.ini as the agent reads it: whatever the file holds, an accepted file gives values that
// are exactly the numbers written (nothing wrapped or cut to fit a type) and a matching check
// value; a refused one says why.
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "ConfigFile.h"
#include "FuzzCheck.h"
#include "NumberText.h"
#include "SimFiles.h"
#include "TextLines.h"

namespace {

// The number a line holds, before any type is applied to it.
std::optional<std::int64_t> Written(std::string_view line) {
  return sv::RoundHalfEven(sv::ReadNumber(line));
}

// A number read as T is the written number when it fits T, and refused otherwise.
template <typename T>
void CheckReadAs(std::string_view line) {
  const auto read = sv::ReadNumberAs<T>(line);
  const auto written = Written(line);
  const bool fits = written && *written >= std::numeric_limits<T>::min() &&
                    *written <= std::numeric_limits<T>::max();
  SV_FUZZ_CHECK(read.has_value() == fits);
  if (read) SV_FUZZ_CHECK(static_cast<std::int64_t>(*read) == *written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const sv::ConfigPaths paths = sv::ConfigPaths::In("/opt/sonavista/config");
  sv::SimFiles files;
  files.PutFile(paths.configIni, text);

  std::array<std::string_view, 8> lines{};
  std::size_t lineCount = 0;
  sv::LineReader reader(text);
  for (auto line = reader.Next(); line && lineCount < lines.size(); line = reader.Next()) {
    lines[lineCount++] = *line;
    CheckReadAs<std::uint8_t>(*line);
    CheckReadAs<std::int32_t>(*line);
  }

  const auto values = sv::ReadConfigFile(files, paths);
  if (!values) {
    SV_FUZZ_CHECK(values.error().message.starts_with(paths.configIni + " "));
    return 0;
  }
  SV_FUZZ_CHECK(lineCount == lines.size());
  const std::array<std::int64_t, 7> read = {values->programCount,      values->buttonCount,
                                            values->volumeRepeatDelay, values->buttonRepeatDelay,
                                            values->tickIntervalMs,    values->readTimeoutMs,
                                            values->aaAllowance};
  for (std::size_t i = 0; i < read.size(); ++i) SV_FUZZ_CHECK(Written(lines[i]) == read[i]);
  SV_FUZZ_CHECK(!sv::RefusalOfValues(read));
  SV_FUZZ_CHECK(values->programCount >= 1);
  SV_FUZZ_CHECK(values->buttonCount >= 1 && values->buttonCount <= sv::kMaxButtonCount);
  SV_FUZZ_CHECK(sv::CheckValue(read) == Written(lines[7]));
  return 0;
}
