#pragma once

#include <utility>

struct _XDisplay;

namespace sv::test {

// The keyboard of the test's X display, driven through XTest as a real keyboard drives it.
class XTestKeyboard {
 public:
  XTestKeyboard();
  ~XTestKeyboard();
  XTestKeyboard(const XTestKeyboard&) = delete;
  XTestKeyboard& operator=(const XTestKeyboard&) = delete;

  bool open() const { return display_ != nullptr; }

  // Queue a press or release of the key that produces `keysym` ("Control_L", "F5", "a");
  // false when the keymap has no such key.
  bool Down(const char* keysym) { return Send(keysym, true); }
  bool Up(const char* keysym) { return Send(keysym, false); }
  // Sends what was queued: events sent together reach a client in one batch.
  void Flush();

  // Held keys repeat after `delay` every `interval` milliseconds; gives back the old pace.
  std::pair<unsigned, unsigned> SetRepeat(unsigned delay, unsigned interval);

 private:
  bool Send(const char* keysym, bool down);

  _XDisplay* display_;
};

}  // namespace sv::test
