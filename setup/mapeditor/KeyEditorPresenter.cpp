#include "KeyEditorPresenter.h"

#include <cctype>
#include <cstdio>

#include "KeyNames.h"
#include "WindowTitles.h"

namespace sv {

namespace {

// Weights of the modifier words in a capture text; every set of them has a sum of its own.
constexpr int kShiftWeight = 3;
constexpr int kCtrlWeight = 1;
constexpr int kAltWeight = 5;

constexpr int kLastPolledKey = 254;

bool IsShiftKey(int code) { return code == 0x10 || code == 0xA0 || code == 0xA1; }
bool IsCtrlKey(int code) { return code == 0x11 || code == 0xA2 || code == 0xA3; }
bool IsAltKey(int code) { return code == 0x12 || code == 0xA4 || code == 0xA5; }

// Mouse buttons and the like, and the three lock keys: never captured.
bool IsIgnoredKey(int code) {
  return (code >= 0x01 && code <= 0x07) || code == 0x14 || code == 0x90 || code == 0x91;
}

bool IsModifierKey(int code) { return IsShiftKey(code) || IsCtrlKey(code) || IsAltKey(code); }

bool IsDigitKey(int code) {
  return (code >= 0x30 && code <= 0x39) || (code >= 0x60 && code <= 0x69);
}

std::string Hex(std::uint8_t code) {
  char text[3];
  std::snprintf(text, sizeof text, "%X", code);
  return text;
}

std::string_view ModifierDigits(int weight) {
  switch (weight) {
    case kCtrlWeight:
      return "000011";
    case kShiftWeight:
      return "000010";
    case kCtrlWeight + kShiftWeight:
      return "001011";
    case kAltWeight:
      return "000012";
    case kCtrlWeight + kAltWeight:
      return "001112";
    case kShiftWeight + kAltWeight:
      return "001012";
    case kCtrlWeight + kShiftWeight + kAltWeight:
      return "101112";
    default:
      return "000000";
  }
}

char KeyDigit(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The capture text of a key with modifiers: "CTRL- SHIFT- ALT- " as far as held, then the name.
std::string ChordText(bool ctrl, bool shift, bool alt, const std::string& name) {
  std::string text;
  if (ctrl) text += "CTRL- ";
  if (shift) text += "SHIFT- ";
  if (alt) text += "ALT- ";
  return text + name;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

KeyEditorPresenter::KeyEditorPresenter(const KeyboardState& keyNames, KeyEditorHost& host,
                                       KeyEditorView& view, KeyEditorTarget target)
    : keyNames_(keyNames), host_(host), view_(view) {
  form_.target = std::move(target);
}

void KeyEditorPresenter::Form_Load() {
  form_.title = std::string(kEditorTitle);
  closeGuard_ = true;
  Refresh();
}

void KeyEditorPresenter::PollKeys() {
  for (int code = 0; code <= kLastPolledKey; ++code) {
    const auto key = static_cast<std::uint8_t>(code);
    if (!keys_.IsKeyNewlyDown(key)) continue;
    if (IsShiftKey(code)) {
      shift_ = true;
    } else if (IsCtrlKey(code)) {
      ctrl_ = true;
    } else if (IsAltKey(code)) {
      alt_ = true;
    } else if (!IsIgnoredKey(code)) {
      // The modifiers held at the key's press count, also when one was let go before this poll
      // while the key is still down.
      const int held = keys_.MaskAtPress(key);
      shift_ = shift_ || (held & kShiftMask) != 0;
      ctrl_ = ctrl_ || (held & kCtrlMask) != 0;
      alt_ = alt_ || (held & kAltMask) != 0;
      Capture(key, ChordText(ctrl_, shift_, alt_, KeyDisplayName(keyNames_, key)));
      if (!shift_ && !ctrl_ && !alt_) break;
      // With modifiers, a later key in the same poll replaces the capture.
    }
  }
  Refresh();
}

void KeyEditorPresenter::Capture(std::uint8_t virtualKey, std::string text) {
  form_.capture = std::move(text);
  capturedKey_ = Hex(virtualKey);
}

void KeyEditorPresenter::ClearCapture() {
  // Apply writes what the box shows: an emptied box holds no key either.
  form_.capture.clear();
  capturedKey_.clear();
}

void KeyEditorPresenter::KeyDown(std::uint8_t virtualKey, int mask) {
  // A held key's repeated presses neither clear nor change the capture.
  if (!keys_.Down(virtualKey, mask)) return;
  if (mask == 0) ClearCapture();
  SetModifierFlags(mask);
  Refresh();
}

void KeyEditorPresenter::KeyUp(std::uint8_t virtualKey, int mask) {
  // A tap pressed and released between two polls is taken from its press event.
  if (auto maskAtPress = keys_.Up(virtualKey);
      maskAtPress && !IsModifierKey(virtualKey) && !IsIgnoredKey(virtualKey)) {
    Capture(virtualKey, ChordText(*maskAtPress & kCtrlMask, *maskAtPress & kShiftMask,
                                  *maskAtPress & kAltMask, KeyDisplayName(keyNames_, virtualKey)));
  }
  SetModifierFlags(mask);
  Refresh();
}

void KeyEditorPresenter::SetModifierFlags(int mask) {
  if (mask == (kShiftMask | kCtrlMask | kAltMask)) return;
  shift_ = (mask & kShiftMask) != 0;
  ctrl_ = (mask & kCtrlMask) != 0;
  alt_ = (mask & kAltMask) != 0;
}

void KeyEditorPresenter::CharacterTyped(char32_t character, int mask) {
  // Ctrl or Alt with a digit is a chord, which the poll captures with its modifiers.
  if ((mask & (kCtrlMask | kAltMask)) != 0) return;
  if (character < U'0' || character > U'9') return;
  for (int code = 0; code <= kLastPolledKey; ++code) {
    const auto key = static_cast<std::uint8_t>(code);
    if (keys_.IsKeyNewlyDown(key) && IsDigitKey(code)) {
      Capture(key, UpperAscii(KeyNameTable()[key]));
      Refresh();
      return;
    }
  }
}

std::string KeyEditorPresenter::EncodeCapture() const {
  const std::string& text = form_.capture;
  int weight = 0;
  if (text.find("SHIFT") != std::string::npos) weight += kShiftWeight;
  if (text.find("CTRL") != std::string::npos) weight += kCtrlWeight;
  if (text.find("ALT") != std::string::npos) weight += kAltWeight;
  std::string code(ModifierDigits(weight));
  if (capturedKey_.empty()) {
    code += "00";
  } else if (capturedKey_.size() == 1) {
    code += '0';
    code += KeyDigit(capturedKey_.front());
  } else {
    code += KeyDigit(capturedKey_.front());
    code += KeyDigit(capturedKey_.back());
  }
  return code;
}

void KeyEditorPresenter::Cmd_App_Click() {
  host_.SaveMapFile(EncodeCapture());
  host_.ShowCaptureInRow(form_.capture);
  Close();
}

void KeyEditorPresenter::Cmd_Del_Click() { Close(); }

void KeyEditorPresenter::Close() {
  closeGuard_ = false;
  view_.Unload();
}

}  // namespace sv
