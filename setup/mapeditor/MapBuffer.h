#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

inline constexpr int kProgramSlotCount = 100;
inline constexpr int kButtonsPerProgram = 5;
inline constexpr std::size_t kActionCodeLength = 8;

// The five action codes of one program, eight characters each, the code of button row r (from
// 1) at (r - 1) * 8. Zero bytes until a load fills it.
using ProgramSlot = std::array<char, kButtonsPerProgram * kActionCodeLength>;

// The action codes of up to 100 programs, slot k for the (k + 1)-th program section of the file.
// It lives for the run of the setup tool; each load refills the slots the file provides.
using SlotTable = std::array<ProgramSlot, kProgramSlotCount>;

// Fills the slot table from the map buffer (the bytes of mapping.txt): after each "App_Name = "
// and the end of its line, the next five "_ACTION = " codes fill the next slot, wherever they
// lie. Stops at the end of the buffer whatever is cut short there (a name line without its end,
// a code of fewer than eight bytes); sections from the 101st on fill nothing.
void ParseMapBuffer(std::string_view buffer, SlotTable& slotTable);

// The code of button row `row` (1 to 5) in a slot.
std::string_view SlotCode(const ProgramSlot& slot, int row);
void SetSlotCode(ProgramSlot& slot, int row, std::string_view code);

// The slot a program id names: "000" to "099" give 0 to 99; any other text none.
std::optional<int> SlotOfProgramId(std::string_view id);

// The program list: the trimmed name after "App_Name = " of every section, in file order, up to
// the line "- END -".
std::vector<std::string> ProgramNames(std::string_view mapText);

// One action line of a section: its button name (the trimmed line less its last 18 characters)
// and, when the line is a whole "<button>_ACTION = <8 characters>" line, where its code starts.
struct ActionLine {
  std::string button;
  std::optional<std::size_t> codeOffset;
};

// A section whose App_Name line names the program (the name trimmed, as the program list has it).
struct ProgramSection {
  std::string id;  // the first three characters of its App_Name line
  std::vector<ActionLine> lines;
};

// The sections of `program` in file order. A section's action lines start on the third line
// after its App_Name line and end at an empty or single-space line, at "- END -" or at the end of
// the text.
std::vector<ProgramSection> SectionsOf(std::string_view mapText, std::string_view program);

// Where the action code of `button` in `program` starts in the buffer: the first section named
// exactly `program` that has a whole action line for exactly `button`. Names match whole, never
// as a prefix or an ending of a longer name.
std::optional<std::size_t> FindActionCode(std::string_view buffer, std::string_view program,
                                          std::string_view button);

}  // namespace sv
