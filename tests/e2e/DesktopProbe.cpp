/*
 * Reads the test desktop's state by running xdotool, xprop and pactl through RunProgram and
 * parsing their output with regular expressions. Output yields text only when the tool exits with
 * 0, so a failing tool makes each reader return an empty list, nullopt or 0. The setters that move
 * the pointer or activate a window poll with WaitUntil until the server reports the new state.
 * Held is the one reader that queries the X server directly. The free functions after the
 * namespace parse an sv_test_client's log, and TestClient starts such a client and waits on its
 * log and window title.
 */
#include "DesktopProbe.h"

#include <QRegularExpression>
#include <fstream>
#include <sstream>

#include "AgentInstallation.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names of the headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace desktop {

namespace {

std::string Output(const std::string& program, const std::vector<std::string>& arguments) {
  ProcessOutput result = RunProgram(program, arguments);
  // An error exit becomes an empty string, so every reader below finds no numbers in it.
  return result.exitCode == 0 ? result.out : std::string();
}

// Returns capture group 1 of each match in order, so each pattern must contain exactly one number
// group.
std::vector<long> Numbers(const std::string& text, const QString& pattern) {
  std::vector<long> numbers;
  auto matches = QRegularExpression(pattern).globalMatch(QString::fromStdString(text));
  while (matches.hasNext()) numbers.push_back(matches.next().captured(1).toLong(nullptr, 0));
  return numbers;
}

}  // namespace

std::optional<Point> Pointer() {
  // "x:410 y:300 screen:0 window:1293"
  auto xy = Numbers(Output("xdotool", {"getmouselocation"}), "[xy]:(-?\\d+)");
  if (xy.size() != 2) return std::nullopt;
  return Point{static_cast<int>(xy[0]), static_cast<int>(xy[1])};
}

bool MovePointer(Point to) {
  RunProgram("xdotool", {"mousemove", std::to_string(to.x), std::to_string(to.y)});
  // The loop compares whole points using Point's defaulted ==.
  return WaitUntil([&] { return Pointer() == to; });
}

unsigned long ActiveWindow() {
  auto ids = Numbers(Output("xdotool", {"getactivewindow"}), "(\\d+)");
  // Returns 0 when there is no active window or xdotool failed.
  return ids.empty() ? 0 : static_cast<unsigned long>(ids[0]);
}

bool ActivateWindow(unsigned long window) {
  RunProgram("xdotool", {"windowactivate", std::to_string(window)});
  return WaitUntil([&] { return ActiveWindow() == window; });
}

std::vector<unsigned long> StackingOrder() {
  std::vector<unsigned long> order;
  for (long id :
       Numbers(Output("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}), "(0x[0-9a-fA-F]+)")) {
    order.push_back(static_cast<unsigned long>(id));
  }
  return order;
}

std::optional<Geometry> WindowGeometry(unsigned long window) {
  // "WINDOW=...\nX=..\nY=..\nWIDTH=..\nHEIGHT=..\nSCREEN=0"
  const std::string text =
      Output("xdotool", {"getwindowgeometry", "--shell", std::to_string(window)});
  auto value = [&](const QString& name) {
    // (?m) makes ^ and $ match at each line, so "X" matches only the X= line, never WINDOW=, and
    // negative positions are accepted.
    auto found = Numbers(text, "(?m)^" + name + "=(-?\\d+)$");
    return found.empty() ? std::optional<int>() : std::optional<int>(int(found[0]));
  };
  auto x = value("X"), y = value("Y"), width = value("WIDTH"), height = value("HEIGHT");
  // Any of the four fields missing, including when xdotool fails, gives nullopt.
  if (!x || !y || !width || !height) return std::nullopt;
  return Geometry{*x, *y, *width, *height};
}

bool WindowTitled(const std::string& title) {
  // The title is escaped and anchored, so its regex characters match literally and only whole
  // titles match.
  const QString pattern = "^" + QRegularExpression::escape(QString::fromStdString(title)) + "$";
  return !Output("xdotool", {"search", "--name", pattern.toStdString()}).empty();
}

std::vector<unsigned long> WindowsTitled(const std::string& title, long pid) {
  const QString pattern = "^" + QRegularExpression::escape(QString::fromStdString(title)) + "$";
  std::vector<unsigned long> windows;
  for (long id : Numbers(Output("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                            std::to_string(pid), "--name", pattern.toStdString()}),
                         "(\\d+)")) {
    windows.push_back(static_cast<unsigned long>(id));
  }
  return windows;
}

bool TypeKey(unsigned long window, const std::string& key) {
  // --sync makes xdotool wait until the window is active before it sends the key.
  return RunProgram("xdotool", {"windowactivate", "--sync", std::to_string(window), "key", key})
             .exitCode == 0;
}

unsigned long VisibleWindowTitled(const std::string& title) {
  const QString pattern = "^" + QRegularExpression::escape(QString::fromStdString(title)) + "$";
  auto ids = Numbers(
      Output("xdotool", {"search", "--onlyvisible", "--name", pattern.toStdString()}), "(\\d+)");
  return ids.empty() ? 0 : static_cast<unsigned long>(ids[0]);
}

std::optional<HeldInput> Held() {
  // Opens a fresh connection to DISPLAY for each call and closes it before returning.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  HeldInput held;
  Window root = None, child = None;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
  const unsigned int buttonMasks[] = {Button1Mask, Button2Mask, Button3Mask, Button4Mask,
                                      Button5Mask};
  // Button n is tested with the (n - 1)th mask, so held.buttons lists the pressed buttons 1 to 5
  // in ascending order.
  for (int button = 1; button <= 5; ++button) {
    if ((mask & buttonMasks[button - 1]) != 0) held.buttons.push_back(button);
  }
  char keys[32] = {};
  XQueryKeymap(display, keys);
  // XQueryKeymap returns one bit per keycode: keycode 38 is bit 38 % 8 = 6 of byte 38 / 8 = 4. X
  // keycodes start at 8.
  for (int code = 8; code < 256; ++code) {
    if ((keys[code / 8] & (1 << (code % 8))) == 0) continue;
    const char* name =
        XKeysymToString(XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0));
    held.keys.push_back(name != nullptr ? name : "keycode " + std::to_string(code));
  }
  XCloseDisplay(display);
  return held;
}

// Captures each channel's raw value, the number before " /"; the example line above gives 36045
// twice.
std::vector<long> SinkVolumes() {
  // "Volume: front-left: 36045 /  55% / -15.58 dB,   front-right: 36045 /  55% / -15.58 dB"
  return Numbers(Output("pactl", {"get-sink-volume", "@DEFAULT_SINK@"}), ":\\s*(\\d+) /");
}

bool SetSinkVolume(long volume) {
  return RunProgram("pactl", {"set-sink-volume", "@DEFAULT_SINK@", std::to_string(volume)})
             .exitCode == 0;
}

std::optional<bool> SinkMuted() {
  const std::string text = Output("pactl", {"get-sink-mute", "@DEFAULT_SINK@"});
  // rfind with position 0 is a prefix test; any other output, including an empty one after an
  // error, gives nullopt.
  if (text.rfind("Mute: yes", 0) == 0) return true;
  if (text.rfind("Mute: no", 0) == 0) return false;
  return std::nullopt;
}

bool SetSinkMute(bool mute) {
  return RunProgram("pactl", {"set-sink-mute", "@DEFAULT_SINK@", mute ? "1" : "0"}).exitCode == 0;
}

}  // namespace desktop

std::vector<std::string> ReadLogLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> KeyEvents(const std::vector<std::string>& log) {
  std::vector<std::string> events;
  for (const std::string& line : log) {
    // Keeps only lines that start with "press " or "release ". Cutting at " keycode " leaves the
    // whole line when that text is absent.
    if (line.rfind("press ", 0) != 0 && line.rfind("release ", 0) != 0) continue;
    events.push_back(line.substr(0, line.find(" keycode ")));
  }
  return events;
}

std::vector<std::string> ButtonEvents(const std::vector<std::string>& log) {
  std::vector<std::string> events;
  for (const std::string& line : log) {
    if (line.rfind("button ", 0) == 0) events.push_back(line);
  }
  return events;
}

unsigned long MappedWindow(const std::vector<std::string>& log) {
  for (const std::string& line : log) {
    // "mapped " is 7 characters, so the substring starts at "0x", which stoul accepts with base
    // 16. The first mapped line wins.
    if (line.rfind("mapped 0x", 0) == 0) return std::stoul(line.substr(7), nullptr, 16);
  }
  return 0;
}

TestClient::TestClient(const std::string& windowClass, const std::string& title,
                       const std::string& log)
    : title_(title), log_(log) {
  // SV_TEST_CLIENT is the client executable's path; the client receives class, title and log path
  // in that order.
  process_.Start(SV_TEST_CLIENT, {windowClass, title, log});
}

unsigned long TestClient::Window() {
  unsigned long window = 0;
  // Each poll rereads the whole log; window stays 0 if no mapped line appears in time.
  WaitUntil([&] { return (window = MappedWindow(Log())) != 0; });
  return window;
}

bool TestClient::Close() {
  process_.Terminate();
  // Waits until no window with this title remains, not just this client's window.
  return WaitUntil([&] { return !desktop::WindowTitled(title_); });
}
