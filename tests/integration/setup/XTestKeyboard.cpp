#include "XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace sv::test {

XTestKeyboard::XTestKeyboard() : display_(XOpenDisplay(nullptr)) {}

XTestKeyboard::~XTestKeyboard() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

bool XTestKeyboard::Send(const char* keysym, bool down) {
  const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
  if (code == 0) return false;
  XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
  return true;
}

void XTestKeyboard::Flush() { XSync(display_, False); }

std::pair<unsigned, unsigned> XTestKeyboard::SetRepeat(unsigned delay, unsigned interval) {
  unsigned oldDelay = 0, oldInterval = 0;
  XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &oldDelay, &oldInterval);
  XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay, interval);
  Flush();
  return {oldDelay, oldInterval};
}

}  // namespace sv::test
