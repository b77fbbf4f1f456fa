// mapping.txt as the agent reads it, for the program names device.txt could give: the names the
// file itself holds, one that it may not hold, and the same name twice.
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "MapFile.h"
#include "TextLines.h"

namespace {

constexpr std::string_view kNameKey = "App_Name = ";

bool IsCleanField(std::string_view field) {
  return field.find_first_of("\r\n") == field.npos && sv::Trim(field) == field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte only picks the button count, 1 up to sv::kActionSlots by remainder; the rest of
  // the input is the file text, so one input tests both.
  const int buttonCount = 1 + data[0] % sv::kActionSlots;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The names start with "None", add at most three names from the file's App_Name lines (the loop
  // stops at four), then repeat the last one. With no App_Name line at all this gives {"None",
  // "None"}.
  std::vector<std::string_view> names = {"None"};
  sv::LineReader reader(text);
  for (auto line = reader.Next(); line && names.size() < 4; line = reader.Next()) {
    if (auto name = sv::TextAfter(*line, kNameKey)) names.push_back(*name);
  }
  names.push_back(names.back());

  std::size_t warnings = 0;
  std::vector<std::string> problems;
  const auto entries = sv::LoadMapEntries(
      text, names, buttonCount, [&](std::string_view) { ++warnings; },
      [&](std::string_view problem) { problems.emplace_back(problem); });

  SV_FUZZ_CHECK(entries.size() == names.size());
  // A warning covers the whole file: there is either none, or one for each name asked about.
  SV_FUZZ_CHECK(warnings == 0 || warnings == names.size());
  for (const auto& problem : problems) SV_FUZZ_CHECK(problem.starts_with("line "));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Once the file has drawn warnings, every entry must be empty.
    if (warnings != 0) SV_FUZZ_CHECK(!entries[i]);
    if (!entries[i]) {
      // An empty entry is allowed only when some problem was reported.
      SV_FUZZ_CHECK(!problems.empty());
      continue;
    }
    const sv::MapEntry& entry = *entries[i];
    // Names that are the same once trimmed find the same section.
    for (std::size_t j = 0; j < i; ++j) {
      if (sv::Trim(names[j]) == sv::Trim(names[i])) SV_FUZZ_CHECK(entries[j] == entries[i]);
    }
    // A name the file has no section for gives the default entry with programId -1; none of the
    // field checks below apply to it.
    if (entry.programId == -1 && entry == sv::MapEntry::Defaults(buttonCount)) continue;
    SV_FUZZ_CHECK(entry.appName == sv::Trim(names[i]));
    for (std::string_view field : {entry.appClass, entry.appFile}) {
      SV_FUZZ_CHECK(IsCleanField(field));
    }
    for (int slot = 0; slot < sv::kActionSlots; ++slot) {
      const std::string& code = entry.actionCodes[static_cast<std::size_t>(slot)];
      SV_FUZZ_CHECK(IsCleanField(code));
      // Slots past the chosen button count must stay empty, however many codes the section lists.
      if (slot >= buttonCount) SV_FUZZ_CHECK(code.empty());
    }
  }
  return 0;
}
