// device.txt under both rule sets (the agent's and the setup tool's), and the file the setup
// tool writes: whatever it saves reads back to the same application keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <string>

#include "DeviceFile.h"
#include "FuzzCheck.h"
#include "SimFiles.h"
#include "TextLines.h"

namespace {

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

const sv::ConfigPaths& Paths() {
  static const sv::ConfigPaths paths = sv::ConfigPaths::In("/opt/sonavista/config");
  return paths;
}

// Both readers take the same pairs from a file and differ only in the speed they make of it.
void CheckReaders(std::string_view text, std::size_t maxPairs) {
  const auto agent = sv::ParseDeviceFile(text, {.maxPairs = maxPairs});
  const auto setup =
      sv::ParseDeviceFile(text, {.maxPairs = maxPairs, .negativeSpeedIsDefault = true});
  SV_FUZZ_CHECK(static_cast<bool>(agent) == static_cast<bool>(setup));
  if (!agent) {
    SV_FUZZ_CHECK(agent.error().message.starts_with("line "));
    return;
  }
  SV_FUZZ_CHECK(agent->programs.size() <= maxPairs);
  SV_FUZZ_CHECK(agent->programs.size() == setup->programs.size());
  for (std::size_t i = 0; i < agent->programs.size(); ++i) {
    const auto& program = agent->programs[i];
    SV_FUZZ_CHECK(program.name == setup->programs[i].name);
    SV_FUZZ_CHECK(program.path == setup->programs[i].path);
    for (std::string_view field :
         {std::string_view(program.name), std::string_view(program.path)}) {
      SV_FUZZ_CHECK(!HoldsLineBreak(field));
      SV_FUZZ_CHECK(sv::Trim(field) == field);
    }
  }
  SV_FUZZ_CHECK(agent->mouseSpeed != 0);
  SV_FUZZ_CHECK(setup->mouseSpeed > 0);
  if (agent->mouseSpeed > 0) SV_FUZZ_CHECK(setup->mouseSpeed == agent->mouseSpeed);
}

// Whatever the setup tool writes reads back to the same application keys, names and paths
// trimmed as every reader trims them: a key without a name reads as "None" up to the last key
// holding a name or path, and is not read after it. The writer refuses only line breaks.
void CheckWrittenFileReadsBack(FuzzedDataProvider& input) {
  const auto speed = input.ConsumeIntegral<std::int32_t>();
  std::array<sv::ProgramAssignment, 3> programs;
  bool writable = true;
  std::size_t used = 0;
  for (std::size_t key = 0; key < programs.size(); ++key) {
    auto& program = programs[key];
    program.name = input.ConsumeRandomLengthString(40);
    program.path = input.ConsumeRandomLengthString(80);
    writable = writable && !HoldsLineBreak(program.name) && !HoldsLineBreak(program.path);
    if (!sv::Trim(program.name).empty() || !sv::Trim(program.path).empty()) used = key + 1;
  }
  sv::SimFiles files;
  files.PutDirectory(Paths().directory);
  const auto written = sv::WriteDeviceFile(files, Paths(), speed, programs);
  SV_FUZZ_CHECK(static_cast<bool>(written) == writable);
  if (!written) {
    SV_FUZZ_CHECK(!files.Content(Paths().deviceFile));
    return;
  }

  sv::ProgramTable table = sv::MakeProgramTable(3, 5);
  std::int32_t agentSpeed = 0;
  const auto pairs = sv::LoadDeviceFile(files, Paths(), table, agentSpeed);
  SV_FUZZ_CHECK(pairs && static_cast<std::size_t>(*pairs) == used);
  SV_FUZZ_CHECK(agentSpeed == (speed == 0 ? 5 : speed));
  const auto setup = sv::ParseDeviceFile(*files.Content(Paths().deviceFile),
                                         {.maxPairs = 3, .negativeSpeedIsDefault = true});
  SV_FUZZ_CHECK(setup && setup->programs.size() == used);
  SV_FUZZ_CHECK(setup->mouseSpeed == (speed <= 0 ? 5 : speed));
  for (std::size_t key = 0; key < used; ++key) {
    const std::string_view name = sv::Trim(programs[key].name);
    SV_FUZZ_CHECK(table[key].name == (name.empty() ? "None" : name));
    SV_FUZZ_CHECK(table[key].path == sv::Trim(programs[key].path));
    SV_FUZZ_CHECK(setup->programs[key].name == table[key].name);
    SV_FUZZ_CHECK(setup->programs[key].path == table[key].path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::size_t maxPairs : {1, 3, 255}) CheckReaders(text, maxPairs);
  FuzzedDataProvider input(data, size);
  CheckWrittenFileReadsBack(input);
  return 0;
}
