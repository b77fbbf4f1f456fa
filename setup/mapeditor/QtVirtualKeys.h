#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <optional>

namespace sv {

// The Windows virtual-key code of a Qt key event, as a US keyboard gives it (a shifted digit or
// punctuation key is still its key: Shift+1 is the 1 key); nothing for keys that have none.
std::optional<std::uint8_t> VirtualKeyOf(const QKeyEvent& event);

// The shift state of a key event: 1 Shift, 2 Ctrl, 4 Alt, added together.
int ShiftMaskOf(const QKeyEvent& event);

}  // namespace sv
