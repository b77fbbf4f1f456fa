/*
 * Tests the key name table and the text built from it for showing a key action. KeyNameTable maps
 * each code from 0x00 to 0xFF to a name, and ModifierPrefix turns the modifier part of an action
 * code into text such as "CTRL- ". KeyDisplayName chooses between the keyboard's own name and the
 * table's, and ActionDisplayText joins prefix and upper-cased name. LayoutKeyboard replaces the
 * names of chosen keys, so names from another layout can be checked against those SimKeyboard
 * gives.
 */
#include <gtest/gtest.h>

#include <map>

#include "KeyNames.h"
#include "SimKeyboard.h"

namespace sv {
namespace {

// A keyboard whose layout names some keys differently from a US one.
class LayoutKeyboard final : public KeyboardState {
 public:
  explicit LayoutKeyboard(std::map<std::uint8_t, std::string> names) : names_(std::move(names)) {}

  // Keys absent from the map take SimKeyboard's name, so only the listed keys differ.
  std::string KeyName(std::uint8_t virtualKey) const override {
    auto it = names_.find(virtualKey);
    return it == names_.end() ? us_.KeyName(virtualKey) : it->second;
  }
  // No key is ever reported down; only names matter to these tests.
  bool IsKeyDown(std::uint8_t) const override { return false; }

 private:
  std::map<std::uint8_t, std::string> names_;
  SimKeyboard us_;
};

TEST(KeyNameTable, HoldsTheNameOfEachCodeAtEveryRangeBoundary) {
  struct Case {
    int code;
    std::string name;
  };
  // The cases sit on each edge where the names change, e.g. 0x39 "9" then 0x3A "Undefined"; 0xD6
  // holds eight spaces.
  const Case cases[] = {
      {0x00, ""},
      {0x01, "Left mouse button"},
      {0x05, "Windows 2000/XP: X1 mouse button"},
      {0x07, "Undefined"},
      {0x0A, "Reserved"},
      {0x0B, "Reserved"},
      {0x0C, "CLEAR"},
      {0x0E, "Undefined"},
      {0x0F, "Undefined"},
      {0x10, "SHIFT"},
      {0x15, "Input Method Editor (IME) Kana mode"},
      {0x1A, "Undefined"},
      {0x1B, "ESC"},
      {0x1F, "IME mode change request"},
      {0x20, "SPACEBAR"},
      {0x2F, "HELP"},
      {0x30, "0"},
      {0x39, "9"},
      {0x3A, "Undefined"},
      {0x40, "Undefined"},
      {0x41, "A"},
      {0x5A, "Z"},
      {0x5B, "Left Windows"},
      {0x5E, "Reserved"},
      {0x5F, "Computer Sleep"},
      {0x60, "Numeric keypad 0"},
      {0x69, "Numeric keypad 9"},
      {0x6A, "Multiply"},
      {0x6F, "Divide"},
      {0x70, "F1"},
      {0x79, "F10"},
      {0x87, "F24"},
      {0x88, "Unassigned"},
      {0x8F, "Unassigned"},
      {0x90, "NUM LOCK"},
      {0x91, "SCROLL LOCK"},
      {0x92, "OEM specific"},
      {0x96, "OEM specific"},
      {0x97, "Unassigned"},
      {0x9F, "Unassigned"},
      {0xA0, "Left SHIFT"},
      {0xA5, "Right MENU"},
      {0xA6, "Windows 2000/XP: Browser Back"},
      {0xAC, "Windows 2000/XP: Browser Start & Home"},
      {0xB3, "Windows 2000/XP: Play/Pause Media"},
      {0xB7, "Windows 2000/XP: Start Application 2"},
      {0xB8, "Reserved"},
      {0xB9, "Reserved"},
      {0xBA, "VK_OEM_1"},
      {0xC0, "VK_OEM_3"},
      {0xC1, "Reserved"},
      {0xD2, "Reserved"},
      {0xD5, "Reserved"},
      {0xD6, "        "},
      {0xD7, "Reserved"},
      {0xD8, "Unassigned"},
      {0xDA, "Unassigned"},
      {0xDB, "US '[{'"},
      {0xDC, "US '\\|'"},
      {0xDD, "US ']}'"},
      {0xDE, "The 'single-quote/double-quote'"},
      {0xDF, "Misc. characters; vary by keyboard"},
      {0xE0, "Reserved"},
      {0xE1, "OEM specific"},
      {0xE2, "Angle bracket key / backslash"},
      {0xE3, "OEM specific"},
      {0xE4, "OEM specific"},
      {0xE5, "IME PROCESS"},
      {0xE6, "OEM specific"},
      {0xE7, "VK_PACKET"},
      {0xE8, "Unassigned"},
      {0xE9, "OEM specific"},
      {0xF5, "OEM specific"},
      {0xF6, "Attn"},
      {0xFA, "Play"},
      {0xFE, "Clear"},
      {0xFF, ""},
  };
  const auto& table = KeyNameTable();
  for (const auto& c : cases) EXPECT_EQ(table[c.code], c.name) << std::hex << c.code;
}

TEST(KeyNameTable, NamesEveryCodeButTheFirstAndTheLast) {
  const auto& table = KeyNameTable();
  // Only 0x00 and 0xFF are empty, as the first test shows.
  for (int code = 0x01; code <= 0xFE; ++code) EXPECT_FALSE(table[code].empty()) << code;
}

TEST(ModifierPrefix, PutsASpaceOnlyAfterTheLastWord) {
  struct Case {
    std::uint32_t part;
    std::string prefix;
  };
  // Each byte of the part is one modifier code: 0x10, 0x11 and 0x12, as the first three cases name
  // them. Only the listed byte orders give a prefix. So 0x1110, the reverse of 0x1011, gives "",
  // and so do an unknown byte such as 0x13 and a fourth byte as in 0x10111200.
  const Case cases[] = {
      {0x10, "SHIFT- "},
      {0x11, "CTRL- "},
      {0x12, "ALT- "},
      {0x1011, "CTRL-SHIFT- "},
      {0x1012, "SHIFT-ALT- "},
      {0x1112, "CTRL-ALT- "},
      {0x101112, "CTRL-SHIFT-ALT- "},
      {0x00, ""},
      {0x13, ""},
      {0x1300, ""},
      {0x1110, ""},
      {0x121110, ""},
      {0x10111200, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ModifierPrefix(c.part), c.prefix) << std::hex << c.part;
}

TEST(ActionDisplayText, ShowsPrefixAndKeyNameOnAUsKeyboard) {
  struct Case {
    std::string code;
    std::string text;
  };
  // The last two hex digits pick the key and the six before them the modifier part. So "00101174"
  // splits into part 0x1011, CTRL-SHIFT, and key 0x74, F5. Hex digits count in either case, text
  // that is not a code shows nothing, and key 0x00 leaves only the prefix. Names lose the "Windows
  // 2000/XP: " lead.
  const Case cases[] = {
      {"00001143", "CTRL- C"},
      {"0000001b", "ESC"},
      {"0000001B", "ESC"},
      {"00001273", "ALT- F4"},
      {"00101174", "CTRL-SHIFT- F5"},
      {"0011122e", "CTRL-ALT- DEL"},
      {"0011122E", "CTRL-ALT- DEL"},
      {"1011122e", "CTRL-SHIFT-ALT- DEL"},
      {"00000020", "SPACEBAR"},
      {"00001041", "SHIFT- A"},
      {"00001012", "SHIFT- ALT"},
      {"00130041", "A"},
      {"000000d6", "        "},
      {"000000dc", "\\"},
      {"0000006f", "/"},
      {"000000e2", "ANGLE BRACKET KEY / BACKSLASH"},
      {"00001160", "CTRL- NUMERIC KEYPAD 0"},
      {"000010b3", "SHIFT- PLAY/PAUSE MEDIA"},
      {"000000b2", "STOP MEDIA"},
      {"000000ac", "BROWSER START & HOME"},
      {"00000005", "X1 MOUSE BUTTON"},
      {"NOT_DEFINED", ""},
      {"", ""},
      {"00001000", "SHIFT- "},
  };
  const SimKeyboard keyboard;
  for (const auto& c : cases) EXPECT_EQ(ActionDisplayText(keyboard, c.code), c.text) << c.code;
}

TEST(KeyDisplayName, TakesTheSystemNameOnlyWhenItIsOneCharacter) {
  const LayoutKeyboard keyboard({
      {0xBA, "ü"},
      {0xC0, "Ö"},
      {0xBF, "#"},
      {0x43, "c"},
      {0x1B, "E"},
      {0x70, "Function 1"},
      {0xBB, "+="},
      {0xDE, "ää"},
      {0xDD, ""},
      {0x20, " "},
  });
  struct Case {
    std::uint8_t key;
    std::string name;
  };
  // A one-character layout name is used as given, even a multi-byte one such as "ü". Longer names,
  // an empty name and a lone space fall back to the table's name, upper-cased as 0xDE shows.
  const Case cases[] = {
      {0xBA, "ü"},           {0xC0, "Ö"},
      {0xBF, "#"},           {0x43, "c"},
      {0x1B, "E"},           {0x70, "F1"},
      {0xBB, "VK_OEM_PLUS"}, {0xDE, "THE 'SINGLE-QUOTE/DOUBLE-QUOTE'"},
      {0xDD, "US ']}'"},     {0x20, "SPACEBAR"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyDisplayName(keyboard, c.key), c.name) << int(c.key);
}

TEST(KeyDisplayName, ShowsNoWindowsVersionInAnyName) {
  const SimKeyboard keyboard;
  // Each code from 0 to 0xFF is checked: no name keeps the Windows version, and none starts with a
  // blank unless it is all blanks, as 0xD6 is.
  for (int code = 0; code <= 0xFF; ++code) {
    const std::string name = KeyDisplayName(keyboard, static_cast<std::uint8_t>(code));
    EXPECT_EQ(name.find("WINDOWS 2000"), std::string::npos) << std::hex << code;
    EXPECT_FALSE(name.starts_with(' ') && name.find_first_not_of(' ') != std::string::npos)
        << std::hex << code;
  }
}

TEST(ActionDisplayText, UpperCasesTheSystemNameInAnyScript) {
  // Upper-casing reaches beyond ASCII: ü, é and ж gain their capitals, while "#" has none and
  // stays.
  const LayoutKeyboard keyboard({{0xBA, "ü"}, {0x43, "c"}, {0xDE, "é"}, {0x46, "ж"}, {0xBF, "#"}});
  const std::pair<const char*, const char*> cases[] = {
      {"000010ba", "SHIFT- Ü"},          {"00001143", "CTRL- C"}, {"000000de", "É"},
      {"10111246", "CTRL-SHIFT-ALT- Ж"}, {"000000bf", "#"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ActionDisplayText(keyboard, code), text) << code;
}

}  // namespace
}  // namespace sv
