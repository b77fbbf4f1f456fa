/*
 * Reads an XKB keymap text with libxkbcommon and works out which Linux key code, and which
 * modifier keys, type the primary keysym of a virtual key. StrokeFor scans every key code and
 * level of the chosen layout for that keysym and works out the modifiers each level needs. It maps
 * each modifier back to a key through KeyOfModifier, and the stroke with the fewest modifiers
 * wins. KeyName uses StrokeFor only to tell whether the keymap can type the key at all.
 */
#include "KwinKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "VirtualKeys.h"

namespace sv {

namespace {

constexpr std::uint32_t kXkbOffset = 8;  // XKB key codes are the Linux ones plus 8

// The context is needed only while compiling. It is released when FromText returns, while the
// keymap keeps its own reference to it.
struct Context {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  ~Context() {
    if (context != nullptr) xkb_context_unref(context);
  }
};

// The key a level's modifier is held with, by the modifier's name; others (Lock, which would
// change every letter after it) are not used.
std::uint32_t ModifierKeysym(const char* name) {
  if (name == nullptr) return 0;
  if (std::strcmp(name, XKB_MOD_NAME_SHIFT) == 0) return XKB_KEY_Shift_L;
  // Both Mod5 and the virtual LevelThree modifier are pressed through the level-three shift
  // keysym.
  if (std::strcmp(name, "Mod5") == 0 || std::strcmp(name, "LevelThree") == 0) {
    return XKB_KEY_ISO_Level3_Shift;
  }
  return 0;
}

bool ProducesCharacter(std::uint32_t keysym) {
  // These are the keysyms that stand for printable characters: the printable Latin-1 ranges and
  // the Unicode keysyms from U+0100 up.
  return (keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF) ||
         (keysym >= 0x01000100 && keysym <= 0x0110FFFF);
}

}  // namespace

std::optional<KwinKeymap> KwinKeymap::FromText(std::string_view text) {
  Context context;
  // A failed context or keymap compile yields nothing, and the connection then keeps its previous
  // keymap.
  if (context.context == nullptr) return std::nullopt;
  xkb_keymap* keymap =
      xkb_keymap_new_from_buffer(context.context, text.data(), text.size(),
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return std::nullopt;
  // The new object takes over the keymap's reference, and its destructor drops it.
  return KwinKeymap(keymap);
}

KwinKeymap::~KwinKeymap() {
  if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
}

KwinKeymap::KwinKeymap(KwinKeymap&& other) noexcept
    : keymap_(std::exchange(other.keymap_, nullptr)) {}

std::optional<std::uint32_t> KwinKeymap::KeyOfModifier(std::uint32_t keysym,
                                                       std::uint32_t group) const {
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
  // Only level 0 is examined: a modifier key must produce its keysym without any other modifier
  // held.
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= last; ++code) {
    const xkb_keysym_t* syms = nullptr;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, code);
    if (layouts == 0) continue;
    // group % layouts wraps around for keys with fewer layouts than the group index. For example,
    // group 2 on a key with 2 layouts reads layout 0.
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, group % layouts, 0, &syms);
    // The first key code found wins, so with two keys for Shift the one with the lower code is
    // used.
    if (count == 1 && syms[0] == keysym && code >= kXkbOffset) return code - kXkbOffset;
  }
  return std::nullopt;
}

std::optional<KwinStroke> KwinKeymap::StrokeFor(std::uint8_t virtualKey,
                                                std::uint32_t group) const {
  const auto keysyms = KeysymsOfVirtualKey(virtualKey);
  if (!keysyms) return std::nullopt;
  std::optional<KwinStroke> best;
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_);
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap_); code <= last; ++code) {
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap_, code);
    // Codes below the offset cannot be expressed as Linux key codes, so they are skipped.
    if (layouts == 0 || code < kXkbOffset) continue;
    const xkb_layout_index_t layout = group % layouts;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, code, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap_, code, layout, level, &syms);
      // Levels with several keysyms, or with a different one, do not type the virtual key on their
      // own.
      if (count != 1 || syms[0] != keysyms->primary) continue;
      std::array<xkb_mod_mask_t, 8> masks{};
      // Up to eight modifier masks are read per level; a level reachable through more masks is
      // seen only through the first eight.
      const std::size_t found = xkb_keymap_key_get_mods_for_level(keymap_, code, layout, level,
                                                                  masks.data(), masks.size());
      for (std::size_t i = 0; i < found; ++i) {
        KwinStroke stroke{code - kXkbOffset, {}};
        bool usable = true;
        // Each bit set in the mask needs its modifier key pressed. If any one modifier has no key,
        // the whole mask is unusable.
        for (xkb_mod_index_t mod = 0; mod < 32 && usable; ++mod) {
          if ((masks[i] & (1u << mod)) == 0) continue;
          const auto key =
              KeyOfModifier(ModifierKeysym(xkb_keymap_mod_get_name(keymap_, mod)), group);
          usable = key.has_value();
          if (usable) stroke.modifiers.push_back(*key);
        }
        // Ties keep the earlier find, so among equally simple strokes the lowest key code and
        // level win. For example, a level reached with Shift alone beats one that needs Shift and
        // AltGr.
        if (usable && (!best || stroke.modifiers.size() < best->modifiers.size())) best = stroke;
      }
    }
    if (best && best->modifiers.empty()) break;  // no other key types it more simply
  }
  return best;
}

std::string KwinKeymap::KeyName(std::uint8_t virtualKey) const {
  // A key this keymap cannot type has no name, even when its keysym has one.
  if (!StrokeFor(virtualKey)) return {};
  const std::uint32_t keysym = KeysymsOfVirtualKey(virtualKey)->primary;
  // Upper-casing turns the name of a letter key into its capital, so a gives A.
  const std::uint32_t upper = xkb_keysym_to_upper(keysym);
  if (ProducesCharacter(upper)) {
    char text[8] = {};
    // Eight bytes fit any UTF-8 character with its NUL. A result of 0 or less falls through to the
    // keysym's name.
    if (xkb_keysym_to_utf8(upper, text, sizeof text) > 0) return text;
  }
  char name[64] = {};
  // Keysyms with neither a character nor a name give an empty string.
  if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return {};
  return name;
}

}  // namespace sv
