#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xkb_keymap;

namespace sv {

// A key to press for a virtual key under the compositor's keymap, with the modifier keys to hold
// around it when its symbol sits on a higher level (Shift, AltGr). Codes are Linux input key
// codes (the XKB key code less 8).
struct KwinStroke {
  std::uint32_t key = 0;
  std::vector<std::uint32_t> modifiers;
  friend bool operator==(const KwinStroke&, const KwinStroke&) = default;
};

// The keymap the compositor gives its keyboards, read for the keys that type each virtual key's
// symbol in one layout of it. A German keymap thus types Z with the key a US keyboard has Y on.
class KwinKeymap {
 public:
  // From the keymap's text as the compositor sends it; nothing when XKB cannot read it.
  static std::optional<KwinKeymap> FromText(std::string_view text);
  ~KwinKeymap();
  KwinKeymap(KwinKeymap&& other) noexcept;
  KwinKeymap& operator=(KwinKeymap&&) = delete;
  KwinKeymap(const KwinKeymap&) = delete;

  // The stroke that types the virtual key's symbol in the layout `group`; nothing when the
  // keymap has no key for it.
  std::optional<KwinStroke> StrokeFor(std::uint8_t virtualKey, std::uint32_t group = 0) const;

  // The name of the key the virtual key stands for: the character it produces (letters
  // upper-cased), else the keysym's name ("Escape", "F1"); empty when this keymap cannot type it.
  std::string KeyName(std::uint8_t virtualKey) const;

 private:
  explicit KwinKeymap(xkb_keymap* keymap) : keymap_(keymap) {}
  std::optional<std::uint32_t> KeyOfModifier(std::uint32_t keysym, std::uint32_t group) const;

  xkb_keymap* keymap_ = nullptr;
};

}  // namespace sv
