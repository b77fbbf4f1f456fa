#include "WaylandKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <sstream>

#include "VirtualKeys.h"

namespace sv {

namespace {

// XKB key codes start at 8 above the Linux input key codes, and 8 itself is never a key.
constexpr std::uint32_t kXkbOffset = 8;
constexpr std::uint32_t kFirstXkbCode = 9;

std::string KeysymName(std::uint32_t keysym) {
  char name[64] = {};
  if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return {};
  return name;
}

// Keysym names that begin with a digit (the 3270 terminal keys) are written back by XKB as they
// are, and then cannot be read again by the compositor's clients: such keys are left out.
bool Writable(const std::string& name) { return !name.empty() && (name[0] < '0' || name[0] > '9'); }

bool IsLetter(std::uint32_t keysym) { return keysym >= XKB_KEY_a && keysym <= XKB_KEY_z; }

// Latin-1 keysyms are their own code points, and those from 0x01000100 on carry one.
bool ProducesCharacter(std::uint32_t keysym) {
  return (keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF) ||
         (keysym >= 0x01000100 && keysym <= 0x0110FFFF);
}

}  // namespace

WaylandKeymap::WaylandKeymap() {
  std::ostringstream keycodes, symbols;
  // Each modifier lists its keys by name: by keysym it would take only the first key of each.
  struct Modifier {
    const char* name;
    std::uint32_t keysyms[2];
    std::string keys;
  };
  Modifier modifiers[] = {{"Shift", {XKB_KEY_Shift_L, XKB_KEY_Shift_R}, {}},
                          {"Lock", {XKB_KEY_Caps_Lock, 0}, {}},
                          {"Control", {XKB_KEY_Control_L, XKB_KEY_Control_R}, {}},
                          {"Mod1", {XKB_KEY_Alt_L, XKB_KEY_Alt_R}, {}},
                          {"Mod2", {XKB_KEY_Num_Lock, 0}, {}},
                          {"Mod4", {XKB_KEY_Super_L, XKB_KEY_Super_R}, {}}};
  std::uint32_t next = kFirstXkbCode;
  for (int code = 1; code < 256; ++code) {
    const auto syms = KeysymsOfVirtualKey(static_cast<std::uint8_t>(code));
    if (!syms) continue;
    const std::string name = KeysymName(syms->primary);
    if (!Writable(name)) continue;
    const std::uint32_t xkbCode = next++;
    keyCodes_[code] = xkbCode - kXkbOffset;
    keycodes << "    <K" << xkbCode << "> = " << xkbCode << ";\n";
    symbols << "    key <K" << xkbCode << "> { [ " << name;
    if (IsLetter(syms->primary)) symbols << ", " << KeysymName(xkb_keysym_to_upper(syms->primary));
    symbols << " ] };\n";
    for (Modifier& modifier : modifiers) {
      if (syms->primary != modifier.keysyms[0] && syms->primary != modifier.keysyms[1]) continue;
      modifier.keys += (modifier.keys.empty() ? "<K" : ", <K") + std::to_string(xkbCode) + ">";
    }
  }
  for (const Modifier& modifier : modifiers) {
    symbols << "    modifier_map " << modifier.name << " { " << modifier.keys << " };\n";
  }
  std::ostringstream text;
  text << "xkb_keymap {\n"
       << "  xkb_keycodes \"sonavista\" {\n    minimum = 8;\n    maximum = " << next - 1 << ";\n"
       << keycodes.str() << "  };\n"
       << "  xkb_types \"sonavista\" { include \"complete\" };\n"
       << "  xkb_compatibility \"sonavista\" { include \"complete\" };\n"
       << "  xkb_symbols \"sonavista\" {\n"
       << symbols.str() << "  };\n"
       << "};\n";
  text_ = text.str();
}

std::optional<std::uint32_t> WaylandKeymap::KeyCode(std::uint8_t virtualKey) const {
  if (keyCodes_[virtualKey] == 0) return std::nullopt;
  return keyCodes_[virtualKey];
}

std::string WaylandKeymap::KeyName(std::uint8_t virtualKey) const {
  if (keyCodes_[virtualKey] == 0) return {};
  const std::uint32_t keysym = KeysymsOfVirtualKey(virtualKey)->primary;
  const std::uint32_t upper = xkb_keysym_to_upper(keysym);
  if (ProducesCharacter(upper)) {
    char text[8] = {};
    if (xkb_keysym_to_utf8(upper, text, sizeof text) > 0) return text;
  }
  return KeysymName(keysym);
}

}  // namespace sv
