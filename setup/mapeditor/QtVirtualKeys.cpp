/*
 * Translates a Qt key event into a Windows virtual-key code and a Shift/Ctrl/Alt mask for the key
 * editor. Digits, letters and function keys are computed by offset. Every other key is looked up
 * in static tables, and when the keypad modifier is set a keypad table is checked first. Shifted
 * punctuation maps to the code of the key that types it on a US layout.
 */
#include "QtVirtualKeys.h"

#include <map>

#include "KeyEditorPresenter.h"

namespace sv {

std::optional<std::uint8_t> VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  // Digits depend on the keypad flag: Key_5 gives 0x30+5 = 0x35, while keypad 5 gives 0x60+5 =
  // 0x65.
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return static_cast<std::uint8_t>((keypad ? 0x60 : 0x30) + (key - Qt::Key_0));
  }
  // Qt's letter keys carry uppercase ASCII codes, which equal the virtual-key codes for A to Z; a
  // lowercase a still reports Key_A.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint8_t>(key);
  // Consecutive function keys: F1 gives 0x70, F12 gives 0x70+11 = 0x7B, F24 gives 0x87.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    return static_cast<std::uint8_t>(0x70 + (key - Qt::Key_F1));
  }
  // Built once, on the first call that gets here. Several Qt keys share one code, such as Tab and
  // Backtab, or Semicolon and Colon.
  static const std::map<int, std::uint8_t> keys = {
      {Qt::Key_Backspace, 0x08},
      {Qt::Key_Tab, 0x09},
      {Qt::Key_Backtab, 0x09},
      {Qt::Key_Clear, 0x0C},
      {Qt::Key_Return, 0x0D},
      {Qt::Key_Enter, 0x0D},
      {Qt::Key_Shift, 0x10},
      {Qt::Key_Control, 0x11},
      {Qt::Key_Alt, 0x12},
      {Qt::Key_AltGr, 0x12},
      // With Shift held, the X keymaps turn either Alt key into Meta.
      {Qt::Key_Meta, 0x12},
      {Qt::Key_Pause, 0x13},
      {Qt::Key_CapsLock, 0x14},
      {Qt::Key_Escape, 0x1B},
      {Qt::Key_Space, 0x20},
      {Qt::Key_PageUp, 0x21},
      {Qt::Key_PageDown, 0x22},
      {Qt::Key_End, 0x23},
      {Qt::Key_Home, 0x24},
      {Qt::Key_Left, 0x25},
      {Qt::Key_Up, 0x26},
      {Qt::Key_Right, 0x27},
      {Qt::Key_Down, 0x28},
      {Qt::Key_Select, 0x29},
      {Qt::Key_Printer, 0x2A},
      {Qt::Key_Execute, 0x2B},
      {Qt::Key_Print, 0x2C},
      {Qt::Key_Insert, 0x2D},
      {Qt::Key_Delete, 0x2E},
      {Qt::Key_Help, 0x2F},
      {Qt::Key_Super_L, 0x5B},
      {Qt::Key_Super_R, 0x5C},
      {Qt::Key_Menu, 0x5D},
      {Qt::Key_Sleep, 0x5F},
      {Qt::Key_Asterisk, 0x38},
      {Qt::Key_Plus, 0xBB},
      {Qt::Key_Minus, 0xBD},
      {Qt::Key_Period, 0xBE},
      {Qt::Key_Slash, 0xBF},
      {Qt::Key_NumLock, 0x90},
      {Qt::Key_ScrollLock, 0x91},
      {Qt::Key_Semicolon, 0xBA},
      {Qt::Key_Colon, 0xBA},
      {Qt::Key_Equal, 0xBB},
      {Qt::Key_Comma, 0xBC},
      {Qt::Key_Less, 0xBC},
      {Qt::Key_Underscore, 0xBD},
      {Qt::Key_Greater, 0xBE},
      {Qt::Key_Question, 0xBF},
      {Qt::Key_QuoteLeft, 0xC0},
      {Qt::Key_AsciiTilde, 0xC0},
      {Qt::Key_BracketLeft, 0xDB},
      {Qt::Key_BraceLeft, 0xDB},
      {Qt::Key_Backslash, 0xDC},
      {Qt::Key_Bar, 0xDC},
      {Qt::Key_BracketRight, 0xDD},
      {Qt::Key_BraceRight, 0xDD},
      {Qt::Key_Apostrophe, 0xDE},
      {Qt::Key_QuoteDbl, 0xDE},
      {Qt::Key_Exclam, 0x31},
      {Qt::Key_At, 0x32},
      {Qt::Key_NumberSign, 0x33},
      {Qt::Key_Dollar, 0x34},
      {Qt::Key_Percent, 0x35},
      {Qt::Key_AsciiCircum, 0x36},
      {Qt::Key_Ampersand, 0x37},
      {Qt::Key_ParenLeft, 0x39},
      {Qt::Key_ParenRight, 0x30},
      {Qt::Key_VolumeMute, 0xAD},
      {Qt::Key_VolumeDown, 0xAE},
      {Qt::Key_VolumeUp, 0xAF},
      {Qt::Key_MediaNext, 0xB0},
      {Qt::Key_MediaPrevious, 0xB1},
      {Qt::Key_MediaStop, 0xB2},
      {Qt::Key_MediaPlay, 0xB3},
      {Qt::Key_MediaTogglePlayPause, 0xB3},
  };
  // Checked before the shared table, so keypad * gives 0x6A rather than the 0x38 of Shift+8;
  // keypad period and comma both give 0x6E.
  if (keypad) {
    static const std::map<int, std::uint8_t> keypadKeys = {
        {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
        {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F},
    };
    if (auto it = keypadKeys.find(key); it != keypadKeys.end()) return it->second;
  }
  if (auto it = keys.find(key); it != keys.end()) return it->second;
  // Keys in no table, for example dead keys, give no code at all.
  return std::nullopt;
}

// Only Shift, Ctrl and Alt count; Ctrl+Alt gives kCtrlMask | kAltMask, and Meta adds nothing.
int ShiftMaskOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers held = event.modifiers();
  return (held & Qt::ShiftModifier ? kShiftMask : 0) |
         (held & Qt::ControlModifier ? kCtrlMask : 0) | (held & Qt::AltModifier ? kAltMask : 0);
}

}  // namespace sv
