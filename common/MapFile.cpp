#include "MapFile.h"

#include <string>

#include "NumberText.h"
#include "TextLines.h"

namespace sv {

namespace {

constexpr std::string_view kNameKey = "App_Name = ";
constexpr std::string_view kClassKey = "App_Class = ";
constexpr std::string_view kFileKey = "App_File = ";
constexpr std::string_view kActionKey = "_ACTION = ";
constexpr std::string_view kEnd = "- END -";

// The trimmed text after `key` on the next line; nothing when there is no next line or it lacks
// the key.
std::optional<std::string> NextField(LineReader& reader, std::string_view key) {
  auto line = reader.Next();
  if (!line) return std::nullopt;
  auto value = TextAfter(Trim(*line), key);
  if (!value) return std::nullopt;
  return std::string(Trim(*value));
}

}  // namespace

std::optional<MapEntry> LoadMapEntry(const Files& files, const ConfigPaths& paths,
                                     std::string_view programName, int buttonCount,
                                     const ShowWarningFn& showWarning) {
  std::string_view wanted = Trim(programName);
  MapEntry entry = MapEntry::Defaults(buttonCount);
  auto text = files.ReadAll(paths.mapFile, kMapFileSizeLimit);
  if (!text) return std::nullopt;

  LineReader reader(*text);
  auto header = reader.Next();
  if (!header || Trim(*header) != kMapFileHeader) {
    showWarning(kMapHeaderWarning);
    return std::nullopt;
  }
  reader.Next();
  while (auto line = reader.Next()) {
    std::string_view trimmed = Trim(*line);
    if (trimmed == kEnd) break;
    auto name = TextAfter(trimmed, kNameKey);
    if (!name || Trim(*name) != wanted) continue;

    auto id = ReadNumberAs<std::int32_t>(trimmed);
    if (!id) return std::nullopt;
    entry.programId = *id;
    entry.appName = std::string(Trim(*name));
    auto appClass = NextField(reader, kClassKey);
    if (!appClass) return std::nullopt;
    entry.appClass = *appClass;
    auto appFile = NextField(reader, kFileKey);
    if (!appFile) return std::nullopt;
    entry.appFile = *appFile;
    for (int slot = 0; slot < buttonCount && slot < kActionSlots; ++slot) {
      auto code = NextField(reader, kActionKey);
      if (!code) return std::nullopt;
      entry.actionCodes[slot] = *code;
    }
  }
  return entry;
}

Result<int> LoadMapFile(const Files& files, const ConfigPaths& paths, ProgramTable& table,
                        int buttonCount, const ShowWarningFn& showWarning) {
  if (auto readable = files.CheckReadable(paths.mapFile, kMapFileSizeLimit); !readable) {
    return readable.error();
  }
  int replaced = 0;
  for (auto& program : table) {
    if (auto entry = LoadMapEntry(files, paths, program.name, buttonCount, showWarning)) {
      program.map = std::move(*entry);
      ++replaced;
    }
  }
  return replaced;
}

}  // namespace sv
