#include "X11KeyboardState.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include "VirtualKeyCodes.h"
#include "VirtualKeys.h"

namespace sv {

namespace {

void AppendUtf8(std::string& text, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xC0 | codePoint >> 6);
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xE0 | codePoint >> 12);
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | codePoint >> 18);
    text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The character of a keysym: Latin-1 keysyms are their own code points, and keysyms from
// 0x01000000 on carry a Unicode code point. Nothing for the others.
std::optional<std::uint32_t> CharacterOf(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
    return static_cast<std::uint32_t>(sym);
  }
  if (sym >= 0x01000100 && sym <= 0x0110FFFF) return static_cast<std::uint32_t>(sym - 0x01000000);
  return std::nullopt;
}

std::string NameOf(KeySym sym) {
  KeySym lower = NoSymbol, upper = NoSymbol;
  XConvertCase(sym, &lower, &upper);
  std::string name;
  if (auto character = CharacterOf(upper)) {
    AppendUtf8(name, *character);
  } else if (const char* text = XKeysymToString(sym)) {
    name = text;
  }
  return name;
}

constexpr auto kKeysDownLifetime = std::chrono::milliseconds(10);

}  // namespace

std::string X11KeyboardState::KeyName(std::uint8_t virtualKey) const {
  const auto syms = KeysymsOfVirtualKey(virtualKey);
  if (!syms) return {};
  Display* display = x_->display();
  if (display == nullptr) return {};

  KeySym sym = syms->primary;
  KeyCode code = x_->Keymap().Unshifted(sym);
  XkbStateRec state{};
  if (code != 0 && XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
    // What the key produces in the active group; a group without that key keeps the keysym.
    KeySym produced = XkbKeycodeToKeysym(display, code, state.group, 0);
    if (produced != NoSymbol) sym = produced;
  }
  return NameOf(sym);
}

bool X11KeyboardState::IsKeyDown(std::uint8_t virtualKey) const {
  Display* display = x_->display();
  if (display == nullptr) return false;

  unsigned int buttonMask = 0;
  switch (virtualKey) {
    case kVirtualKeyLeftButton:
      buttonMask = Button1Mask;
      break;
    case kVirtualKeyRightButton:
      buttonMask = Button3Mask;
      break;
    case kVirtualKeyMiddleButton:
      buttonMask = Button2Mask;
      break;
    default:
      break;
  }
  if (buttonMask != 0) {
    Window root = None, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, x_->root(), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    return (mask & buttonMask) != 0;
  }

  const auto syms = KeysymsOfVirtualKey(virtualKey);
  if (!syms) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - keysDownAt_ >= kKeysDownLifetime) {
    XQueryKeymap(display, keysDown_.data());
    keysDownAt_ = now;
  }
  const X11Keymap& keymap = x_->Keymap();
  for (KeySym sym : {KeySym{syms->primary}, KeySym{syms->secondary}}) {
    if (sym == NoSymbol) continue;
    for (KeyCode code : keymap.Producing(sym)) {
      if ((keysDown_[code / 8] >> (code % 8)) & 1) return true;
    }
  }
  return false;
}

}  // namespace sv
