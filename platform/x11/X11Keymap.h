#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace sv {

// A snapshot of the server's core keyboard mapping: the keysyms of every key code. Empty
// without a display.
class X11Keymap {
 public:
  explicit X11Keymap(Display* display);
  ~X11Keymap();
  X11Keymap(const X11Keymap&) = delete;
  X11Keymap& operator=(const X11Keymap&) = delete;

  // The key code whose first keysym (unshifted, first group) is `sym`; 0 when none.
  KeyCode Unshifted(KeySym sym) const;
  // The key codes that produce `sym` at any shift level of the first group.
  std::vector<KeyCode> Producing(KeySym sym) const;
  // Key codes with no keysym at all, highest first.
  std::vector<KeyCode> Unused() const;

  // Notes a change this client asked of the server: `code` now gives `sym` at its first two
  // shift levels and nothing at the others.
  void Assign(KeyCode code, KeySym sym);

 private:
  KeySym At(int keycode, int index) const;

  KeySym* syms_ = nullptr;
  int minKeycode_ = 0;
  int maxKeycode_ = 0;
  int perKeycode_ = 0;
};

}  // namespace sv
