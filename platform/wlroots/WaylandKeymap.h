#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace sv {

// The keymap of the agent's virtual keyboard: one key for every Windows virtual-key code that
// names a key, producing that code's keysym (letters also their capitals with Shift), with the
// usual modifier keys. The agent sends its own keymap, so any code of the map file can be typed
// whatever layout the user has; only the six 3270 terminal keys (0xF6 to 0xFA, 0xFD) are left
// out, as XKB cannot read back the keymap text it writes for them.
class WaylandKeymap {
 public:
  WaylandKeymap();

  // The keymap in XKB text format, for the compositor and for the agent's own key state.
  const std::string& Text() const { return text_; }

  // The Linux input key code (the XKB key code less 8) of the virtual key; nothing for codes
  // that name no key.
  std::optional<std::uint32_t> KeyCode(std::uint8_t virtualKey) const;

  // The name of the key the virtual key stands for: the character it produces (letters
  // upper-cased), else the keysym's name ("Escape", "F1"); empty for codes that name no key.
  std::string KeyName(std::uint8_t virtualKey) const;

 private:
  std::array<std::uint32_t, 256> keyCodes_{};  // 0: no key
  std::string text_;
};

}  // namespace sv
