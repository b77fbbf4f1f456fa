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

KeyCode X11InputSynth::Borrow(KeySym sym, const std::vector<KeyCode>& unused,
                              const std::vector<KeyCode>& inUse) {
  KeyCode code = 0;
  for (KeyCode candidate : unused) {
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
  // Both shift levels, so that a held Shift does not turn the key into another one.
  KeySym syms[2] = {sym, sym};
  XChangeKeyboardMapping(x_->display(), code, 2, syms, 1);
  return code;
}

void X11InputSynth::SendKeys(std::span<const KeyRecord> records) {
  Display* display = x_->display();
  if (display == nullptr) return;
  x_->DrainEvents();

  struct Stroke {
    KeyCode code;
    bool press;
  };
  std::vector<Stroke> strokes;
  std::vector<KeyCode> inUse;
  bool remapped = false;
  {
    X11Keymap keymap(display);
    const std::vector<KeyCode> unused = keymap.Unused();
    std::vector<std::pair<KeySym, KeyCode>> assigned;
    for (const KeyRecord& record : records) {
      if (record.virtualKey == 0) continue;
      const auto syms = KeysymsOfVirtualKey(record.virtualKey);
      if (!syms) continue;
      const KeySym sym = syms->primary;
      KeyCode code = keymap.Unshifted(sym);
      if (code == 0) {
        auto it = std::find_if(assigned.begin(), assigned.end(),
                               [&](const auto& a) { return a.first == sym; });
        if (it != assigned.end()) {
          code = it->second;
        } else {
          code = Borrow(sym, unused, inUse);
          if (code == 0) continue;
          assigned.emplace_back(sym, code);
          remapped = true;
        }
      }
      inUse.push_back(code);
      strokes.push_back({code, !record.release});
    }
  }
  // The mapping change reaches every client before the key events do.
  if (remapped) XSync(display, False);
  for (const Stroke& stroke : strokes) {
    XTestFakeKeyEvent(display, stroke.code, stroke.press ? True : False, CurrentTime);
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
