#include "X11InputSynth.h"

#include <X11/extensions/XTest.h>

#include <algorithm>

#include "VirtualKeys.h"
#include "X11Keymap.h"

namespace sv {

namespace {

bool Contains(const std::vector<KeyCode>& codes, KeyCode code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

X11InputSynth::X11InputSynth(std::shared_ptr<X11Connection> connection)
    : x_(std::move(connection)) {}

X11InputSynth::~X11InputSynth() {
  Display* display = x_->display();
  if (display == nullptr || borrowed_.empty()) return;
  KeySym none[2] = {NoSymbol, NoSymbol};
  for (KeyCode code : borrowed_) XChangeKeyboardMapping(display, code, 2, none, 1);
  XSync(display, False);
}

KeyCode X11InputSynth::Borrow(X11Keymap& keymap, KeySym sym, const std::vector<KeyCode>& inUse) {
  KeyCode code = 0;
  for (KeyCode candidate : keymap.Unused()) {
    if (!Contains(inUse, candidate)) {
      code = candidate;
      break;
    }
  }
  if (code == 0) {
    // Every spare is taken: reuse the one borrowed longest ago that this batch does not need.
    auto oldest = std::find_if(borrowed_.begin(), borrowed_.end(),
                               [&](KeyCode c) { return !Contains(inUse, c); });
    if (oldest == borrowed_.end()) return 0;
    code = *oldest;
  }
  std::erase(borrowed_, code);
  borrowed_.push_back(code);
  // Both shift levels, so that a held Shift does not turn the key into another one. The server
  // changes the mapping before it handles the key events sent after this request, and tells
  // every client before they see those events.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(x_->display(), code, 2, syms, 1);
  keymap.Assign(code, sym);
  return code;
}

void X11InputSynth::SendKeys(std::span<const KeyRecord> records) {
  Display* display = x_->display();
  if (display == nullptr) return;
  X11Keymap& keymap = x_->Keymap();
  std::vector<KeyCode> inUse;
  for (const KeyRecord& record : records) {
    if (record.virtualKey == 0) continue;
    const auto syms = KeysymsOfVirtualKey(record.virtualKey);
    if (!syms) continue;
    KeyCode code = keymap.Unshifted(syms->primary);
    if (code == 0) code = Borrow(keymap, syms->primary, inUse);
    if (code == 0) continue;
    inUse.push_back(code);
    XTestFakeKeyEvent(display, code, record.release ? False : True, CurrentTime);
  }
  XFlush(display);
}

void X11InputSynth::SendMouseButton(MouseButtonEvent event) {
  Display* display = x_->display();
  if (display == nullptr) return;
  const bool left = event == MouseButtonEvent::LeftDown || event == MouseButtonEvent::LeftUp;
  const bool press = event == MouseButtonEvent::LeftDown || event == MouseButtonEvent::RightDown;
  XTestFakeButtonEvent(display, left ? 1 : 3, press ? True : False, CurrentTime);
  XFlush(display);
}

Point X11InputSynth::CursorPosition() {
  Display* display = x_->display();
  if (display == nullptr) return {};
  Window root = None, child = None;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  XQueryPointer(display, x_->root(), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
  return {rootX, rootY};
}

void X11InputSynth::SetCursorPosition(Point position) {
  Display* display = x_->display();
  if (display == nullptr) return;
  XTestFakeMotionEvent(display, -1, position.x, position.y, CurrentTime);
  XFlush(display);
}

}  // namespace sv
