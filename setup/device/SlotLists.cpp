/*
 * Reads the map text line by line into the two parallel slot lists, stopping at the "- END -" line
 * or at the end of the text.
 */
#include "SlotLists.h"

#include "TextLines.h"

namespace sv {

namespace {

constexpr std::string_view kNameKey = "App_Name = ";
constexpr std::string_view kFileKey = "App_File = ";
constexpr std::string_view kEnd = "- END -";

}  // namespace

SlotLists ReadSlotLists(std::string_view mapText, std::string_view programFilesDir) {
  // Both lists start with their no-program entry, so index 0 stands for an empty slot in each.
  SlotLists lists{{"None"}, {"No application"}};
  LineReader reader(mapText);
  while (auto line = reader.Next()) {
    if (Trim(*line) == kEnd) break;
    auto name = TextAfter(*line, kNameKey);
    if (!name) continue;
    lists.programs.emplace_back(Trim(*name));
    // The App_Class line is skipped unread, whatever it holds.
    reader.Next();  // App_Class
    auto fileLine = reader.Next();
    // If the text ends before the file line, the program is kept without a path.
    if (!fileLine) continue;
    if (auto file = TextAfter(*fileLine, kFileKey)) {
      lists.defaultPaths.push_back(std::string(programFilesDir) + std::string(Trim(*file)));
    }
  }
  return lists;
}

}  // namespace sv
