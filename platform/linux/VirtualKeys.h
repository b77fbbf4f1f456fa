#pragma once

#include <cstdint>
#include <optional>

namespace sv {

// The X keysyms of a Windows virtual-key code, as a US keyboard produces them: `primary` is what
// a synthesised stroke sends; `secondary`, where not 0, is the same key's other side (the right
// Shift for the Shift key), which counts too when asking whether the key is held.
struct VirtualKeySyms {
  std::uint32_t primary = 0;
  std::uint32_t secondary = 0;
};

// Nothing for codes that name no key X11 has (mouse buttons, reserved and OEM-specific codes).
std::optional<VirtualKeySyms> KeysymsOfVirtualKey(std::uint8_t virtualKey);

}  // namespace sv
