/*
 * Checks that ParseMapBuffer copies each map section's action codes into the next SlotTable slot,
 * and that ProgramNames, SectionsOf, SlotOfProgramId and FindActionCode read the same text alike.
 * Tests build map text from the fixture's MapSection and MapFile helpers and compare whole slots
 * as strings. When untouched bytes must stay visible, a slot is pre-filled first.
 */
#include <gtest/gtest.h>

#include "MapBuffer.h"
#include "SetupFixture.h"

namespace sv::testing {
namespace {

// Copies the whole slot, NUL bytes included, so unwritten bytes still count in comparisons.
std::string Slot(const SlotTable& slotTable, std::size_t slot) {
  return std::string(slotTable[slot].data(), slotTable[slot].size());
}

// MapSection's five codes, Play through Fwd, joined in button order: what one parsed section puts
// in its slot.
const std::string kPlayerCodes =
    "0000002000001150000000"
    "4d0000002500000027";

TEST(ParseMapBuffer, FillsOneSlotPerSectionInFileOrder) {
  SlotTable slotTable{};
  ParseMapBuffer(kThreePlayers, slotTable);
  for (std::size_t slot = 0; slot < 3; ++slot) EXPECT_EQ(Slot(slotTable, slot), kPlayerCodes);
  EXPECT_EQ(Slot(slotTable, 3), std::string(40, '\0'));
}

TEST(ParseMapBuffer, ReadsFilesWithAnyLineEnds) {
  // Replaces every CRLF with `end`; the extra increment skips the pair's LF.
  auto withEnds = [](std::string_view end) {
    std::string text = kThreePlayers;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\r\n") == 0) {
        out += end;
        ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  std::string mixed = withEnds("\n");
  // Only the first LF before a Play line becomes a lone CR, so one file mixes both endings.
  mixed.replace(mixed.find("\nPlay_"), 1, "\r");
  for (const std::string& text : {withEnds("\n"), withEnds("\r"), mixed}) {
    SlotTable slotTable{};
    ParseMapBuffer(text, slotTable);
    for (std::size_t slot = 0; slot < 3; ++slot) EXPECT_EQ(Slot(slotTable, slot), kPlayerCodes);
    EXPECT_EQ(ProgramNames(text), (std::vector<std::string>{"Player A", "Player B", "Player C"}));
    ASSERT_EQ(SectionsOf(text, "Player B").size(), 1u);
    EXPECT_EQ(SectionsOf(text, "Player B")[0].lines.size(), 5u);
  }
}

TEST(ParseMapBuffer, StopsAtTheEndOfTheBufferWhereverItIsCut) {
  const std::string whole = MapFile(MapSection("000", "Player A", "a"));
  const std::string second = MapSection("001", "Player B", "b");
  struct Case {
    std::string name;
    std::string text;
    std::string slot1;
  };
  const std::string head = whole.substr(0, whole.find("- END -"));
  // 14 is the length of "Stop_ACTION = ", so minus 3 cuts just after "Stop_ACTION" and plus 5 cuts
  // five digits into Stop's code.
  const std::size_t secondCode = second.find("Stop_ACTION = ") + 14;
  const std::vector<Case> cases = {
      {"inside the name", head + "001App_Name = Play", std::string(40, 'x')},
      {"right after the key", head + "001App_Name = ", std::string(40, 'x')},
      {"inside an action code", head + second.substr(0, secondCode + 5),
       "00000020" + std::string(32, 'x')},
      {"inside the action key", head + second.substr(0, secondCode - 3),
       "00000020" + std::string(32, 'x')},
      {"no final newline", head + second.substr(0, second.find("\r\n\r\n")), kPlayerCodes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlotTable slotTable{};
    // Filled with 'x' so bytes the parser leaves alone show: a cut section writes only the codes
    // it read in full.
    slotTable[1].fill('x');
    ParseMapBuffer(c.text, slotTable);
    EXPECT_EQ(Slot(slotTable, 0), kPlayerCodes);
    EXPECT_EQ(Slot(slotTable, 1), c.slot1);
  }
}

// Slots run 0 to 99, so section 100 gets a name but fills no slot.
TEST(ParseMapBuffer, SectionsFromThe101stOnFillNoSlot) {
  std::string sections;
  for (int k = 0; k < 101; ++k) {
    char id[4];
    std::snprintf(id, sizeof id, "%03d", k);
    sections += MapSection(id, "Player " + std::to_string(k), "p");
  }
  SlotTable slotTable{};
  ParseMapBuffer(MapFile(sections), slotTable);
  EXPECT_EQ(Slot(slotTable, 99), kPlayerCodes);
  EXPECT_EQ(ProgramNames(MapFile(sections)).size(), 101u);
  EXPECT_EQ(SlotOfProgramId("099"), 99);
  // Ids that are not three digits, contain a non-digit, or reach 100 map to no slot.
  for (std::string_view id : {"100", "0a1", "42", "0420", " 42"}) {
    EXPECT_EQ(SlotOfProgramId(id), std::nullopt) << id;
  }
}

// The rows end at a blank line, at "- END -" directly, at the end of the text, or at a
// whitespace-only line whose following action line must not be counted.
TEST(SectionsOf, RowsEndAtAnEmptyLineAtEndOrAtTheEndOfTheFile) {
  const std::string section = MapSection("000", "Player A", "a");
  const std::string rows = section.substr(0, section.find("\r\n\r\n") + 2);
  for (const std::string& text :
       {MapFile(section), "Multi-Media Control Map File\r\n\r\n" + rows + "- END -\r\n",
        "Multi-Media Control Map File\r\n\r\n" + rows,
        "Multi-Media Control Map File\r\n\r\n" + rows + " \r\nTail_ACTION = 00000041\r\n"}) {
    auto sections = SectionsOf(text, "Player A");
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].id, "000");
    std::vector<std::string> buttons;
    for (const auto& line : sections[0].lines) buttons.push_back(line.button);
    EXPECT_EQ(buttons, (std::vector<std::string>{"Play", "Stop", "Mute", "Back", "Fwd"}));
  }
}

// The wrong place a search for the name's bytes alone would find comes first in each file.
TEST(FindActionCode, MatchesWholeProgramAndButtonNamesOnly) {
  const std::string prefixed =
      MapFile(MapSection("000", "Player Plus", "a") + MapSection("001", "Player", "b"));
  const auto inPlayer = FindActionCode(prefixed, "Player", "Stop");
  ASSERT_TRUE(inPlayer);
  EXPECT_GT(*inPlayer, prefixed.find("001App_Name"));
  // Back 14 to the start of "Stop_ACTION = "; 22 spans that key and its eight-digit code.
  EXPECT_EQ(prefixed.compare(*inPlayer - 14, 22, "Stop_ACTION = 00001150"), 0);

  const std::string suffixed =
      "Multi-Media Control Map File\r\n\r\n000App_Name = Radio\r\nApp_Class = r\r\n"
      "App_File = r\r\nFullStop_ACTION = 00000011\r\nStop_ACTION = 00000022\r\n\r\n- END -\r\n";
  const auto stop = FindActionCode(suffixed, "Radio", "Stop");
  ASSERT_TRUE(stop);
  EXPECT_EQ(suffixed.substr(*stop, 8), "00000022");
  EXPECT_EQ(suffixed.substr(*FindActionCode(suffixed, "Radio", "FullStop"), 8), "00000011");
  // Names match only whole: shortened program or button names find nothing.
  EXPECT_EQ(FindActionCode(suffixed, "Radi", "Stop"), std::nullopt);
  EXPECT_EQ(FindActionCode(suffixed, "Radio", "Sto"), std::nullopt);
  EXPECT_EQ(FindActionCode(suffixed, "Radio", "Play"), std::nullopt);
}

}  // namespace
}  // namespace sv::testing
