/*
 * Reads and edits the text of the map file. ParseMapBuffer scans the raw bytes and copies each
 * section's action codes into the slot table. ProgramNames and SectionsOf walk the text line by
 * line to list the programs and each program's action lines. FindActionCode turns a program and a
 * button into a byte offset that callers overwrite in place, so an offset holds only for the exact
 * text it was computed from.
 */
#include "MapBuffer.h"

#include <algorithm>

#include "TextLines.h"

namespace sv {

namespace {

constexpr std::string_view kNameKey = "App_Name = ";
constexpr std::string_view kActionKey = "_ACTION = ";
constexpr std::string_view kEndLine = "- END -";
// The fixed tail of a whole action line: the ten characters of "_ACTION = " plus the
// eight-character code, 18 in all.
constexpr std::size_t kActionTailLength = kActionKey.size() + kActionCodeLength;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool EndsRows(std::string_view line) {
  return line.empty() || line == " " || Trim(line) == kEndLine;
}

// part must be a view into text; the pointer difference is its byte offset there.
std::size_t OffsetIn(std::string_view text, std::string_view part) {
  return static_cast<std::size_t>(part.data() - text.data());
}

// Example: the trimmed line "PLAY_ACTION = 0000001b" has 22 characters, so the button is its first
// 4, "PLAY". The next ten characters match the key, so codeOffset points at "0000001b" in text. A
// line shorter than 18 characters gives an empty button and no offset.
ActionLine ReadActionLine(std::string_view text, std::string_view line) {
  const std::string_view trimmed = Trim(line);
  ActionLine action;
  if (trimmed.size() >= kActionTailLength) {
    action.button = std::string(trimmed.substr(0, trimmed.size() - kActionTailLength));
    if (trimmed.substr(action.button.size(), kActionKey.size()) == kActionKey) {
      action.codeOffset = OffsetIn(text, trimmed) + action.button.size() + kActionKey.size();
    }
  }
  return action;
}

}  // namespace

void ParseMapBuffer(std::string_view buffer, SlotTable& slotTable) {
  const std::size_t n = buffer.size();
  std::size_t slot = 0;
  std::size_t code = 0;
  // Every byte position is tried, so a name key is found anywhere, not only at a line start.
  for (std::size_t i = 0; i + kNameKey.size() <= n; ++i) {
    if (buffer.compare(i, kNameKey.size(), kNameKey) != 0) continue;
    // The name holds at least one byte; the codes are looked for from its line end on.
    std::size_t p = i + kNameKey.size() + 1;
    while (p < n && !IsLineEnd(buffer[p])) ++p;
    if (p >= n) return;
    // Codes are counted wherever they lie after the name line.
    for (;; ++p) {
      if (p + kActionKey.size() > n) return;
      if (buffer.compare(p, kActionKey.size(), kActionKey) != 0) continue;
      const std::size_t at = p + kActionKey.size();
      if (at + kActionCodeLength > n) return;
      // Sections past the hundredth still consume their five codes but write nothing.
      if (slot < slotTable.size()) {
        std::copy_n(
            buffer.begin() + static_cast<std::ptrdiff_t>(at), kActionCodeLength,
            slotTable[slot].begin() + static_cast<std::ptrdiff_t>(code * kActionCodeLength));
      }
      // After the fifth code the next section's codes go to the next slot, from button row 1.
      if (++code == kButtonsPerProgram) {
        code = 0;
        ++slot;
        break;
      }
    }
  }
}

std::string_view SlotCode(const ProgramSlot& slot, int row) {
  // Row 1 starts at byte 0 and row 5 at byte 32; rows outside 1 to 5 fall outside the slot.
  return {slot.data() + static_cast<std::size_t>(row - 1) * kActionCodeLength, kActionCodeLength};
}

void SetSlotCode(ProgramSlot& slot, int row, std::string_view code) {
  // At most eight characters are copied; a shorter code leaves the rest of the old code in place.
  std::copy_n(code.begin(), std::min(code.size(), kActionCodeLength),
              slot.begin() + static_cast<std::ptrdiff_t>(row - 1) * kActionCodeLength);
}

std::optional<int> SlotOfProgramId(std::string_view id) {
  if (id.size() != 3 || id[0] != '0') return std::nullopt;
  if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Example: "042" gives 4 * 10 + 2 = 42; "142" gives none, since the first character must be '0'.
  return (id[1] - '0') * 10 + (id[2] - '0');
}

std::vector<std::string> ProgramNames(std::string_view mapText) {
  std::vector<std::string> names;
  LineReader reader(mapText);
  while (auto line = reader.Next()) {
    if (Trim(*line) == kEndLine) break;
    auto name = TextAfter(*line, kNameKey);
    if (!name) continue;
    names.emplace_back(Trim(*name));
    // The two lines after a name line are skipped so they are never read as names.
    reader.Next();  // App_Class
    reader.Next();  // App_File
  }
  return names;
}

std::vector<ProgramSection> SectionsOf(std::string_view mapText, std::string_view program) {
  std::vector<ProgramSection> sections;
  LineReader reader(mapText);
  while (auto line = reader.Next()) {
    if (Trim(*line) == kEndLine) break;
    auto name = TextAfter(*line, kNameKey);
    if (!name || Trim(*name) != program) continue;
    // Several sections may carry the same name; each is returned with its own id.
    ProgramSection section{std::string(line->substr(0, 3)), {}};
    reader.Next();  // App_Class
    reader.Next();  // App_File
    auto action = reader.Next();
    for (; action && !EndsRows(*action); action = reader.Next()) {
      section.lines.push_back(ReadActionLine(mapText, *action));
    }
    sections.push_back(std::move(section));
    // A section that ends at the end marker ends the search, since nothing after it counts.
    if (action && Trim(*action) == kEndLine) break;
  }
  return sections;
}

std::optional<std::size_t> FindActionCode(std::string_view buffer, std::string_view program,
                                          std::string_view button) {
  for (const auto& section : SectionsOf(buffer, program)) {
    for (const auto& line : section.lines) {
      // The first match wins; lines without a whole action tail never match.
      if (line.codeOffset && line.button == button) return line.codeOffset;
    }
  }
  return std::nullopt;
}

}  // namespace sv
