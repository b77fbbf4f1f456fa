#include "X11Keymap.h"

namespace sv {

X11Keymap::X11Keymap(Display* display) {
  if (display == nullptr) return;
  XDisplayKeycodes(display, &minKeycode_, &maxKeycode_);
  syms_ = XGetKeyboardMapping(display, static_cast<KeyCode>(minKeycode_),
                              maxKeycode_ - minKeycode_ + 1, &perKeycode_);
  if (syms_ == nullptr) perKeycode_ = 0;
}

X11Keymap::~X11Keymap() {
  if (syms_) XFree(syms_);
}

KeySym X11Keymap::At(int keycode, int index) const {
  if (index >= perKeycode_) return NoSymbol;
  return syms_[(keycode - minKeycode_) * perKeycode_ + index];
}

KeyCode X11Keymap::Unshifted(KeySym sym) const {
  for (int code = minKeycode_; code <= maxKeycode_; ++code) {
    if (At(code, 0) == sym) return static_cast<KeyCode>(code);
  }
  return 0;
}

std::vector<KeyCode> X11Keymap::Producing(KeySym sym) const {
  std::vector<KeyCode> codes;
  for (int code = minKeycode_; code <= maxKeycode_; ++code) {
    if (At(code, 0) == sym || At(code, 1) == sym) codes.push_back(static_cast<KeyCode>(code));
  }
  return codes;
}

std::vector<KeyCode> X11Keymap::Unused() const {
  std::vector<KeyCode> codes;
  for (int code = maxKeycode_; code >= minKeycode_ && perKeycode_ > 0; --code) {
    bool empty = true;
    for (int i = 0; i < perKeycode_ && empty; ++i) empty = At(code, i) == NoSymbol;
    if (empty) codes.push_back(static_cast<KeyCode>(code));
  }
  return codes;
}

void X11Keymap::Assign(KeyCode code, KeySym sym) {
  if (code < minKeycode_ || code > maxKeycode_) return;
  KeySym* syms = syms_ + (code - minKeycode_) * perKeycode_;
  for (int i = 0; i < perKeycode_; ++i) syms[i] = i < 2 ? sym : NoSymbol;
}

}  // namespace sv
