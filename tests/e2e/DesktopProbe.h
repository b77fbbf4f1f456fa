#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LineProcess.h"

// What the desktop shows, read with the tools a user would use: xdotool and xprop on DISPLAY,
// pactl on PULSE_SERVER's default sink.
namespace desktop {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  Point Centre() const { return {x + width / 2, y + height / 2}; }
};

std::optional<Point> Pointer();
// Warps the pointer and waits until the server reports it there.
bool MovePointer(Point to);
unsigned long ActiveWindow();
// Asks the window manager to activate the window, as a click on it would, and waits until the
// window is the active one.
bool ActivateWindow(unsigned long window);
// Managed windows, bottom of the stacking order first.
std::vector<unsigned long> StackingOrder();
std::optional<Geometry> WindowGeometry(unsigned long window);
bool WindowTitled(const std::string& title);
// The mapped windows with exactly this title that the process `pid` shows.
std::vector<unsigned long> WindowsTitled(const std::string& title, long pid);
// Activates the window and types the key (an xdotool key name such as "Return") into it.
bool TypeKey(unsigned long window, const std::string& key);
// The first mapped window with exactly this title, 0 when there is none.
unsigned long VisibleWindowTitled(const std::string& title);

// What the X server holds down now: the pointer's buttons (1 left, 3 right) and the keys, by
// keysym name; nothing when the display cannot be reached.
struct HeldInput {
  std::vector<int> buttons;
  std::vector<std::string> keys;
};
std::optional<HeldInput> Held();

// The channel volumes of the default sink, in the server's units (65536 is 100 %).
std::vector<long> SinkVolumes();
bool SetSinkVolume(long volume);
std::optional<bool> SinkMuted();
bool SetSinkMute(bool mute);

}  // namespace desktop

// The lines an sv_test_client wrote to its log.
std::vector<std::string> ReadLogLines(const std::string& path);
// Its key lines without the key code ("press p state 0x4"), and its button lines.
std::vector<std::string> KeyEvents(const std::vector<std::string>& log);
std::vector<std::string> ButtonEvents(const std::vector<std::string>& log);
// The window from its "mapped 0x..." line, 0 before it is mapped.
unsigned long MappedWindow(const std::vector<std::string>& log);

// An sv_test_client started by the test itself.
class TestClient {
 public:
  TestClient(const std::string& windowClass, const std::string& title, const std::string& log);
  // Waits until its window is mapped; 0 when it was not in time.
  unsigned long Window();
  std::vector<std::string> Log() const { return ReadLogLines(log_); }
  // Ends it and waits until its window is gone.
  bool Close();

 private:
  std::string title_;
  std::string log_;
  LineProcess process_;
};
