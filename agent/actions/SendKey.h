#pragma once

#include <cstdint>
#include <vector>

#include "InputSynth.h"

namespace sv {

// The records of one key stroke for an action value: the modifier keys of bytes 1 to 3 pressed in
// byte order, the key of byte 0 pressed and released, the modifiers released in reverse order.
// Without a modifier the stroke keeps a press and a release of virtual-key code 0 in the
// modifier's place, so that every stroke has the same shape as a single-modifier one.
std::vector<KeyRecord> KeyStrokeRecords(std::uint32_t actionValue);

// Sends the key stroke of an action value as one batch.
void SendKeyStroke(InputSynth& input, std::uint32_t actionValue);

}  // namespace sv
