// A small X client for the integration tests: one window with the given class and title that
// writes every key, button and focus event it receives to a log file, one line each. With
// no-focus it tells the window manager that it takes no keyboard input, so it never gets the focus.
//   sv_test_client CLASS TITLE LOG [no-focus]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const bool takesFocus = argc == 4;
  if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "no-focus") == 0)) {
    std::fprintf(stderr, "usage: %s CLASS TITLE LOG [no-focus]\n", argv[0]);
    return 2;
  }
  std::FILE* log = std::fopen(argv[3], "w");
  Display* display = XOpenDisplay(nullptr);
  if (log == nullptr || display == nullptr) return 1;

  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 320, 240, 0,
                                            0, WhitePixel(display, DefaultScreen(display)));
  XClassHint hint{const_cast<char*>("sv_test_client"), argv[1]};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, argv[2]);
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<unsigned char*>(argv[2]), int(std::strlen(argv[2])));
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = takesFocus ? True : False;
  XSetWMHints(display, window, &hints);
  XSelectInput(display, window,
               KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   FocusChangeMask | StructureNotifyMask);
  XMapWindow(display, window);

  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case MapNotify:
        std::fprintf(log, "mapped 0x%lx\n", window);
        break;
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        break;
      case FocusIn:
      case FocusOut:
        if (event.xfocus.detail != NotifyPointer) {
          std::fprintf(log, "focus %s\n", event.type == FocusIn ? "in" : "out");
        }
        break;
      case KeyPress:
      case KeyRelease: {
        const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
        std::fprintf(log, "%s %s state 0x%x keycode %u\n",
                     event.type == KeyPress ? "press" : "release", name ? name : "NoSymbol",
                     event.xkey.state, event.xkey.keycode);
        break;
      }
      case ButtonPress:
      case ButtonRelease:
        std::fprintf(log, "button %s %u at %d %d\n",
                     event.type == ButtonPress ? "press" : "release", event.xbutton.button,
                     event.xbutton.x_root, event.xbutton.y_root);
        break;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) return 0;
        break;
      default:
        break;
    }
    std::fflush(log);
  }
}
