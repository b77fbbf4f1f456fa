#include "DeviceFile.h"

#include "NumberText.h"
#include "TextLines.h"

namespace sv {

namespace {

constexpr std::string_view kMouseKey = "MOUSE_MOVEMENT = ";
constexpr std::string_view kNameKey = "App_Name = ";
constexpr std::string_view kEnd = "- END -";
constexpr std::string_view kNoProgram = "None";

bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

}  // namespace

Result<DeviceSetup> ParseDeviceFile(std::string_view text, DeviceFileRules rules) {
  LineReader reader(text);
  auto header = reader.Next();
  if (!header || *header != kDeviceFileHeader) {
    return Error{"line 1: expected \"" + std::string(kDeviceFileHeader) + "\""};
  }
  reader.Next();
  auto speedLine = reader.Next();
  auto speedText = speedLine ? TextAfter(*speedLine, kMouseKey) : std::nullopt;
  if (!speedText) return Error{"line 3: expected \"CTRL " + std::string(kMouseKey) + "SPEED\""};
  // A speed beyond 32 bits cannot be meant; such a file is refused like a damaged one.
  auto speed = ReadNumberAs<std::int32_t>(Trim(*speedText));
  if (!speed) return Error{"line 3: the mouse speed is out of range"};

  DeviceSetup setup;
  setup.mouseSpeed = *speed;
  if (setup.mouseSpeed == 0 || (rules.negativeSpeedIsDefault && setup.mouseSpeed < 0)) {
    setup.mouseSpeed = 5;
  }
  reader.Next();
  while (setup.programs.size() < rules.maxPairs) {
    auto line = reader.Next();
    if (!line) break;
    std::string_view trimmed = Trim(*line);
    if (trimmed == kEnd) break;
    auto name = TextAfter(trimmed, kNameKey);
    if (!name) continue;
    // A name on the last line has no path line; its path reads as empty text.
    auto path = reader.Next();
    setup.programs.push_back(
        {std::string(Trim(*name)), std::string(Trim(path.value_or(std::string_view{})))});
  }
  return setup;
}

Result<int> LoadDeviceFile(const Files& files, const ConfigPaths& paths, ProgramTable& table,
                           std::int32_t& mouseSpeed) {
  auto text = files.ReadAll(paths.deviceFile, kDeviceFileSizeLimit);
  if (!text) return text.error();
  auto setup = ParseDeviceFile(*text, {.maxPairs = table.size()});
  if (!setup) return Error{paths.deviceFile + " " + setup.error().message};
  mouseSpeed = setup->mouseSpeed;
  for (std::size_t i = 0; i < setup->programs.size(); ++i) {
    table[i].name = setup->programs[i].name;
    table[i].path = setup->programs[i].path;
  }
  return static_cast<int>(setup->programs.size());
}

std::string FormatDeviceFile(std::int32_t mouseSpeed,
                             const std::array<ProgramAssignment, 3>& programs) {
  std::string text;
  auto line = [&text](std::string_view content) {
    text.append(content);
    text.append("\r\n");
  };
  line(kDeviceFileHeader);
  line("");
  line("CTRL " + std::string(kMouseKey) + std::to_string(mouseSpeed));
  line("");
  // A nameless App_Name line is skipped when read, and its path line is then read as any other
  // line: a key without a name is written as having no program unless it and the keys after it
  // hold nothing at all.
  std::size_t used = 0;
  for (std::size_t key = 0; key < programs.size(); ++key) {
    if (!Trim(programs[key].name).empty() || !Trim(programs[key].path).empty()) used = key + 1;
  }
  for (std::size_t key = 0; key < programs.size(); ++key) {
    const bool nameless = Trim(programs[key].name).empty();
    line(std::string(kNameKey) +
         std::string(nameless && key < used ? kNoProgram : std::string_view(programs[key].name)));
    line(programs[key].path);
  }
  line("");
  line(kEnd);
  return text;
}

Result<void> WriteDeviceFile(Files& files, const ConfigPaths& paths, std::int32_t mouseSpeed,
                             const std::array<ProgramAssignment, 3>& programs) {
  for (std::size_t key = 0; key < programs.size(); ++key) {
    const std::string application = "Application " + std::to_string(key + 1);
    if (HoldsLineBreak(programs[key].name) || HoldsLineBreak(programs[key].path)) {
      return Error{"the program or path of " + application + " holds a line break"};
    }
  }
  return files.WriteReplacing(paths.deviceFile, FormatDeviceFile(mouseSpeed, programs));
}

}  // namespace sv
