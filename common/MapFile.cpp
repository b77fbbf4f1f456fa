#include "MapFile.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "NumberText.h"
#include "TextLines.h"

namespace sv {

namespace {

constexpr std::string_view kNameKey = "App_Name = ";
constexpr std::string_view kClassKey = "App_Class = ";
constexpr std::string_view kFileKey = "App_File = ";
constexpr std::string_view kActionKey = "_ACTION = ";
constexpr std::string_view kEnd = "- END -";

// The text after `key` on the next line, both trimmed; nothing when there is no next line or it
// lacks the key.
std::optional<std::string_view> NextField(LineReader& reader, std::string_view key) {
  auto line = reader.Next();
  if (!line) return std::nullopt;
  auto value = TextAfter(Trim(*line), key);
  if (!value) return std::nullopt;
  return Trim(*value);
}

// How many lines follow a section's App_Name line.
std::size_t SectionBodyLines(int buttonCount) {
  return 2 + static_cast<std::size_t>(std::min(buttonCount, kActionSlots));
}

Error Expected(std::size_t lineNumber, std::string_view key) {
  return Error{"line " + std::to_string(lineNumber) + ": expected \"" + std::string(key) + "\""};
}

// Reads a wanted section, whose trimmed App_Name line is line `lineNumber`, into `entry`: the id
// and name from that line, the other fields from the lines `body` gives next. Refused, with the
// line, when a value or a line is missing.
Result<void> ReadSection(std::string_view nameLine, std::size_t lineNumber, std::string_view name,
                         LineReader body, int buttonCount, MapEntry& entry) {
  auto id = ReadNumberAs<std::int32_t>(nameLine);
  if (!id) return Error{"line " + std::to_string(lineNumber) + ": the program id is out of range"};
  entry.programId = *id;
  entry.appName = std::string(name);
  auto appClass = NextField(body, kClassKey);
  if (!appClass) return Expected(lineNumber + 1, kClassKey);
  entry.appClass = std::string(*appClass);
  auto appFile = NextField(body, kFileKey);
  if (!appFile) return Expected(lineNumber + 2, kFileKey);
  entry.appFile = std::string(*appFile);
  for (int slot = 0; slot < buttonCount && slot < kActionSlots; ++slot) {
    auto code = NextField(body, kActionKey);
    if (!code) return Expected(lineNumber + 3 + static_cast<std::size_t>(slot), kActionKey);
    entry.actionCodes[slot] = std::string(*code);
  }
  return {};
}

// What the pass has found so far for one wanted name.
struct Search {
  std::optional<MapEntry> entry;  // nothing once a section of the name failed to read
  std::size_t resumeAt = 0;       // the first line after the name's last section read
};

}  // namespace

std::vector<std::optional<MapEntry>> LoadMapEntries(std::string_view mapText,
                                                    std::span<const std::string_view> programNames,
                                                    int buttonCount,
                                                    const ShowWarningFn& showWarning,
                                                    const ShowWarningFn& tellProblem) {
  std::vector<std::optional<MapEntry>> entries(programNames.size());
  LineReader reader(mapText);
  auto header = reader.Next();
  if (!header || Trim(*header) != kMapFileHeader) {
    for (std::size_t i = 0; i < programNames.size(); ++i) showWarning(kMapHeaderWarning);
    tellProblem(Expected(1, kMapFileHeader).message);
    return entries;
  }
  reader.Next();

  // Each name searches the lines as if alone: the lines of its own sections are not searched
  // again for it, but they are for the other names.
  std::unordered_map<std::string_view, Search> searches;
  for (auto name : programNames) {
    searches.try_emplace(Trim(name), Search{MapEntry::Defaults(buttonCount)});
  }
  for (std::size_t lineNumber = 3; auto line = reader.Next(); ++lineNumber) {
    std::string_view trimmed = Trim(*line);
    if (trimmed == kEnd) break;
    auto name = TextAfter(trimmed, kNameKey);
    if (!name) continue;
    auto search = searches.find(Trim(*name));
    if (search == searches.end()) continue;
    Search& found = search->second;
    if (!found.entry || lineNumber < found.resumeAt) continue;
    if (auto read =
            ReadSection(trimmed, lineNumber, Trim(*name), reader, buttonCount, *found.entry);
        !read) {
      tellProblem(read.error().message + " in the section of " + std::string(Trim(*name)));
      found.entry.reset();
    }
    found.resumeAt = lineNumber + 1 + SectionBodyLines(buttonCount);
  }

  for (std::size_t i = 0; i < programNames.size(); ++i) {
    entries[i] = searches.at(Trim(programNames[i])).entry;
  }
  return entries;
}

Result<int> LoadMapFile(const Files& files, const ConfigPaths& paths, ProgramTable& table,
                        int buttonCount, const ShowWarningFn& showWarning,
                        const ShowWarningFn& tellProblem) {
  auto text = files.ReadAll(paths.mapFile, kMapFileSizeLimit);
  if (!text) return text.error();
  std::vector<std::string_view> names;
  for (const auto& program : table) names.push_back(program.name);
  auto entries = LoadMapEntries(
      *text, names, buttonCount, showWarning,
      [&](std::string_view problem) { tellProblem(paths.mapFile + " " + std::string(problem)); });
  int replaced = 0;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (entries[i]) {
      table[i].map = std::move(*entries[i]);
      ++replaced;
    }
  }
  return replaced;
}

}  // namespace sv
