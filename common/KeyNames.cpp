/*
 * Builds the display text of keys and action codes from three parts: a 256-entry name table built
 * once, a prefix for each whole modifier combination, and a per-key choice between the keyboard's
 * own one-character name and the table's name. ActionDisplayText parses the code and splits it
 * with ActionModifierPart and ActionKey. It then joins the prefix to KeyDisplayName's result.
 * UnicodeUpper is applied to the key name and again to the whole text, so the table's mixed case
 * never reaches a display.
 */
#include "KeyNames.h"

#include <algorithm>
#include <utility>

#include "ActionCode.h"
#include "UnicodeCase.h"

namespace sv {

namespace {

// Stripped from table names in KeyDisplayName, so it must match the entries' leading text exactly,
// including the colon and trailing space.
constexpr std::string_view kOldWindowsPrefix = "Windows 2000/XP: ";

// Fills by inclusive code ranges in ascending order. Codes 0x00 and 0xFF are never filled and keep
// empty strings. A later fill over the same code would replace an earlier name.
std::array<std::string, 256> MakeKeyNameTable() {
  std::array<std::string, 256> names;
  // Both ends are included: fill(0x0A, 0x0B, "Reserved") writes codes 10 and 11.
  auto fill = [&names](int first, int last, std::string_view name) {
    for (int code = first; code <= last; ++code) names[code] = name;
  };
  fill(0x01, 0x01, "Left mouse button");
  fill(0x02, 0x02, "Right mouse button");
  fill(0x03, 0x03, "Control-break processing");
  fill(0x04, 0x04, "Middle mouse button");
  fill(0x05, 0x05, "Windows 2000/XP: X1 mouse button");
  fill(0x06, 0x06, "Windows 2000/XP: X2 mouse button");
  fill(0x07, 0x07, "Undefined");
  fill(0x08, 0x08, "BACKSPACE");
  fill(0x09, 0x09, "TAB");
  fill(0x0A, 0x0B, "Reserved");
  fill(0x0C, 0x0C, "CLEAR");
  fill(0x0D, 0x0D, "ENTER");
  fill(0x0E, 0x0F, "Undefined");
  fill(0x10, 0x10, "SHIFT");
  fill(0x11, 0x11, "CTRL");
  fill(0x12, 0x12, "ALT");
  fill(0x13, 0x13, "PAUSE");
  fill(0x14, 0x14, "CAPS LOCK");
  fill(0x15, 0x15, "Input Method Editor (IME) Kana mode");
  fill(0x16, 0x16, "Undefined");
  fill(0x17, 0x17, "IME Junja mode");
  fill(0x18, 0x18, "IME final mode");
  fill(0x19, 0x19, "IME Hanja mode");
  fill(0x1A, 0x1A, "Undefined");
  fill(0x1B, 0x1B, "ESC");
  fill(0x1C, 0x1C, "IME convert");
  fill(0x1D, 0x1D, "IME nonconvert");
  fill(0x1E, 0x1E, "IME accept");
  fill(0x1F, 0x1F, "IME mode change request");
  fill(0x20, 0x20, "SPACEBAR");
  fill(0x21, 0x21, "PAGE UP");
  fill(0x22, 0x22, "PAGE DOWN");
  fill(0x23, 0x23, "END");
  fill(0x24, 0x24, "HOME");
  fill(0x25, 0x25, "LEFT ARROW");
  fill(0x26, 0x26, "UP ARROW");
  fill(0x27, 0x27, "RIGHT ARROW");
  fill(0x28, 0x28, "DOWN ARROW");
  fill(0x29, 0x29, "SELECT");
  fill(0x2A, 0x2A, "PRINT");
  fill(0x2B, 0x2B, "EXECUTE");
  fill(0x2C, 0x2C, "PRINT SCREEN");
  fill(0x2D, 0x2D, "INS");
  fill(0x2E, 0x2E, "DEL");
  fill(0x2F, 0x2F, "HELP");
  // Digit keys are named by their own character, so code 0x35 gives "5".
  for (int code = 0x30; code <= 0x39; ++code) names[code] = std::string(1, char(code));
  fill(0x3A, 0x40, "Undefined");
  // Letter keys likewise: 0x41 gives "A" and 0x5A gives "Z".
  for (int code = 0x41; code <= 0x5A; ++code) names[code] = std::string(1, char(code));
  fill(0x5B, 0x5B, "Left Windows");
  fill(0x5C, 0x5C, "Right Windows");
  fill(0x5D, 0x5D, "Applications");
  fill(0x5E, 0x5E, "Reserved");
  fill(0x5F, 0x5F, "Computer Sleep");
  // Keypad digits count from 0, so code 0x63 gives "Numeric keypad 3".
  for (int code = 0x60; code <= 0x69; ++code) {
    names[code] = "Numeric keypad " + std::to_string(code - 0x60);
  }
  fill(0x6A, 0x6A, "Multiply");
  fill(0x6B, 0x6B, "Add");
  fill(0x6C, 0x6C, "Separator");
  fill(0x6D, 0x6D, "Subtract");
  fill(0x6E, 0x6E, "Decimal");
  fill(0x6F, 0x6F, "Divide");
  // Function keys count from 1: 0x70 - 0x6F = 1 gives "F1", and 0x87 gives "F24".
  for (int code = 0x70; code <= 0x87; ++code) names[code] = "F" + std::to_string(code - 0x6F);
  fill(0x88, 0x8F, "Unassigned");
  fill(0x90, 0x90, "NUM LOCK");
  fill(0x91, 0x91, "SCROLL LOCK");
  fill(0x92, 0x96, "OEM specific");
  fill(0x97, 0x9F, "Unassigned");
  fill(0xA0, 0xA0, "Left SHIFT");
  fill(0xA1, 0xA1, "Right SHIFT");
  fill(0xA2, 0xA2, "Left CONTROL");
  fill(0xA3, 0xA3, "Right CONTROL");
  fill(0xA4, 0xA4, "Left MENU");
  fill(0xA5, 0xA5, "Right MENU");
  fill(0xA6, 0xA6, "Windows 2000/XP: Browser Back");
  fill(0xA7, 0xA7, "Windows 2000/XP: Browser Forward");
  fill(0xA8, 0xA8, "Windows 2000/XP: Browser Refresh");
  fill(0xA9, 0xA9, "Windows 2000/XP: Browser Stop");
  fill(0xAA, 0xAA, "Windows 2000/XP: Browser Search");
  fill(0xAB, 0xAB, "Windows 2000/XP: Browser Favorites");
  fill(0xAC, 0xAC, "Windows 2000/XP: Browser Start & Home");
  fill(0xAD, 0xAD, "Windows 2000/XP: Volume Mute");
  fill(0xAE, 0xAE, "Windows 2000/XP: Volume Down");
  fill(0xAF, 0xAF, "Windows 2000/XP: Volume Up");
  fill(0xB0, 0xB0, "Windows 2000/XP: Next Track");
  fill(0xB1, 0xB1, "Windows 2000/XP: Previous Track");
  fill(0xB2, 0xB2, "Windows 2000/XP: Stop Media");
  fill(0xB3, 0xB3, "Windows 2000/XP: Play/Pause Media");
  fill(0xB4, 0xB4, "Windows 2000/XP: Start Mail");
  fill(0xB5, 0xB5, "Windows 2000/XP: Select Media");
  fill(0xB6, 0xB6, "Windows 2000/XP: Start Application 1");
  fill(0xB7, 0xB7, "Windows 2000/XP: Start Application 2");
  fill(0xB8, 0xB9, "Reserved");
  fill(0xBA, 0xBA, "VK_OEM_1");
  fill(0xBB, 0xBB, "VK_OEM_PLUS");
  fill(0xBC, 0xBC, "VK_OEM_COMMA");
  fill(0xBD, 0xBD, "VK_OEM_MINUS");
  fill(0xBE, 0xBE, "VK_OEM_PERIOD");
  fill(0xBF, 0xBF, "VK_OEM_2");
  fill(0xC0, 0xC0, "VK_OEM_3");
  fill(0xC1, 0xD5, "Reserved");
  fill(0xD6, 0xD6, "        ");
  fill(0xD7, 0xD7, "Reserved");
  fill(0xD8, 0xDA, "Unassigned");
  fill(0xDB, 0xDB, "US '[{'");
  fill(0xDC, 0xDC, "US '\\|'");
  fill(0xDD, 0xDD, "US ']}'");
  fill(0xDE, 0xDE, "The 'single-quote/double-quote'");
  fill(0xDF, 0xDF, "Misc. characters; vary by keyboard");
  fill(0xE0, 0xE0, "Reserved");
  fill(0xE1, 0xE1, "OEM specific");
  fill(0xE2, 0xE2, "Angle bracket key / backslash");
  fill(0xE3, 0xE4, "OEM specific");
  fill(0xE5, 0xE5, "IME PROCESS");
  fill(0xE6, 0xE6, "OEM specific");
  fill(0xE7, 0xE7, "VK_PACKET");
  fill(0xE8, 0xE8, "Unassigned");
  fill(0xE9, 0xF5, "OEM specific");
  fill(0xF6, 0xF6, "Attn");
  fill(0xF7, 0xF7, "CrSel");
  fill(0xF8, 0xF8, "ExSel");
  fill(0xF9, 0xF9, "Erase EOF");
  fill(0xFA, 0xFA, "Play");
  fill(0xFB, 0xFB, "Zoom");
  fill(0xFC, 0xFC, "Reserved for future use");
  fill(0xFD, 0xFD, "PA1");
  fill(0xFE, 0xFE, "Clear");
  return names;
}

// Counts code points: every byte that is not a UTF-8 continuation byte starts one.
std::size_t CharacterCount(std::string_view text) {
  // For the two-byte UTF-8 form of "é", only the lead byte passes the test, so the count is 1.
  // Bytes are not checked for valid UTF-8.
  return std::count_if(text.begin(), text.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

}  // namespace

const std::array<std::string, 256>& KeyNameTable() {
  // A function-local static is built once, on the first call, and the language makes that
  // initialization thread-safe. The returned reference stays valid for the rest of the program.
  static const std::array<std::string, 256> names = MakeKeyNameTable();
  return names;
}

// The whole modifier part must match one case exactly, so a value with any further bit set falls
// to the default and shows no prefix.
std::string_view ModifierPrefix(std::uint32_t modifierPart) {
  switch (modifierPart) {
    case kVirtualKeyShift:
      return "SHIFT- ";
    case kVirtualKeyCtrl:
      return "CTRL- ";
    case kVirtualKeyAlt:
      return "ALT- ";
    case 0x1011:
      return "CTRL-SHIFT- ";
    case 0x1012:
      return "SHIFT-ALT- ";
    case 0x1112:
      return "CTRL-ALT- ";
    case 0x101112:
      return "CTRL-SHIFT-ALT- ";
    default:
      return "";
  }
}

std::string KeyDisplayName(const KeyboardState& keyboard, std::uint8_t virtualKey) {
  std::string systemName = keyboard.KeyName(virtualKey);
  // The space bar's character shows as nothing: it is named by the table.
  if (CharacterCount(systemName) == 1 && systemName != " ") return systemName;
  // virtualKey is a uint8_t, so the index always lies within the 256 entries.
  std::string_view name = KeyNameTable()[virtualKey];
  // The table names the media and extra mouse keys after the first Windows versions that had
  // them; that says nothing to a user here.
  if (name.starts_with(kOldWindowsPrefix)) name.remove_prefix(kOldWindowsPrefix.size());
  // Upper-cased here so that a key name shown on its own is also in display case.
  return UnicodeUpper(name);
}

std::string ActionDisplayText(const KeyboardState& keyboard, std::string_view code) {
  const std::uint32_t value = ParseActionCode(code);
  // The prefix view is copied into a new string before the key name is appended.
  std::string text(ModifierPrefix(ActionModifierPart(value)));
  text += KeyDisplayName(keyboard, ActionKey(value));
  return UnicodeUpper(text);
}

}  // namespace sv
