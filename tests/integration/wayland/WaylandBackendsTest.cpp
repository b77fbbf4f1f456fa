// The Wayland backend against a headless sway session (scripts/with-test-services.sh --wayland):
// native clients (sv_wayland_client) and an XWayland one (sv_test_client, run as the session's
// user) receive its strokes, and the compositor's toplevel list is what the window system says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../Support.h"
#include "LineChild.h"
#include "SessionSuite.h"
#include "WlrootsSession.h"

namespace sv {
namespace {

using test::Child;
using test::WaitUntil;
using namespace std::chrono_literals;

// Waits up to 10 s for the client's "mapped" line, which it prints once its first configure is
// acknowledged and a buffer committed. A timeout records a failure, but the client is still
// returned.
std::unique_ptr<Child> NativeClient(const std::string& appId, const std::string& title) {
  auto client = std::make_unique<Child>(std::vector<std::string>{SV_WAYLAND_CLIENT, appId, title});
  EXPECT_TRUE(client->NextStartingWith("mapped")) << appId;
  return client;
}

class WaylandBackends : public SessionSuite<OpenWlrootsSession> {};

// The second field marks a release, so Down followed by Up makes one full stroke.
KeyRecord Down(std::uint8_t key) { return {key, false}; }
KeyRecord Up(std::uint8_t key) { return {key, true}; }

TEST_F(WaylandBackends, ANativeToplevelIsListedWithItsAppIdAndTitleUntilItCloses) {
  auto client = NativeClient("sv.native.listed", "Listed native window");
  ExpectListedUntilItCloses(*client, "sv.native.listed", "Listed native window");
}

TEST_F(WaylandBackends, ActivateRaisesAWindowAndPutsItFirstInTheList) {
  auto first = NativeClient("sv.native.first", "First native window");
  auto second = NativeClient("sv.native.second", "Second native window");
  const WindowId one = Listed("First native window"), two = Listed("Second native window");
  ASSERT_TRUE(one != 0 && two != 0);
  // Sway gives a new window the focus.
  ASSERT_TRUE(windows().WaitForFocus(two, 5s));
  EXPECT_FALSE(windows().HasFocus(one));

  // Activating the older window must move the focus away from the newer one. The client itself
  // must also see a keyboard enter, not only the compositor's list.
  ASSERT_TRUE(Focus(one));
  EXPECT_FALSE(windows().HasFocus(two));
  EXPECT_TRUE(first->NextStartingWith("focus in"));
  // The front of the list is the window activated last.
  EXPECT_EQ(windows().TopLevelWindows().front(), one);

  ASSERT_TRUE(Focus(two));
  EXPECT_EQ(windows().TopLevelWindows().front(), two);
}

TEST_F(WaylandBackends, WaitForFocusGivesUpAtItsLimitForAWindowThatIsNotActivated) {
  auto first = NativeClient("sv.native.idle", "Idle native window");
  auto second = NativeClient("sv.native.busy", "Busy native window");
  const WindowId idle = Listed("Idle native window"), busy = Listed("Busy native window");
  ASSERT_TRUE(Focus(busy));
  const auto start = std::chrono::steady_clock::now();
  // The idle window is never activated, so this call must fail, and only after its whole 200 ms
  // limit, which the next line checks.
  EXPECT_FALSE(windows().WaitForFocus(idle, 200ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST_F(WaylandBackends, KeyStrokesArriveWithTheirModifiersAtTheFocusedNativeWindow) {
  auto client = NativeClient("sv.native.keys", "Keys native window");
  const WindowId window = Listed("Keys native window");
  ASSERT_TRUE(Focus(window));
  ASSERT_TRUE(client->NextStartingWith("focus in"));

  struct Case {
    std::vector<KeyRecord> records;
    std::string press;  // the press line of the last key down
  };
  // Each batch is sent whole. press is the exact line the client's key_event prints for the last
  // key down, with names taken from the keymap the compositor sends it.
  const Case cases[] = {
      {{Down('P'), Up('P')}, "press p mods none"},
      {{Down(0x10), Down('P'), Up('P'), Up(0x10)}, "press P mods shift"},
      {{Down(0x11), Down(0x12), Down(0x74), Up(0x74), Up(0x12), Up(0x11)},
       "press F5 mods ctrl+alt"},
      {{Down(0xA2), Down(0xBA), Up(0xBA), Up(0xA2)}, "press semicolon mods ctrl"},
      {{Down(0xB3), Up(0xB3)}, "press XF86AudioPlay mods none"},
      {{Down(0x5B), Down(0x6B), Up(0x6B), Up(0x5B)}, "press KP_Add mods super"},
  };
  for (const Case& c : cases) {
    input().SendKeys(c.records);
    // Next skips the release and modifier lines in between. Lines before the match are consumed,
    // so each case reads on from where the previous one stopped.
    const auto line = client->Next([&](const std::string& l) { return l == c.press; });
    EXPECT_TRUE(line) << c.press << '\n' << client->Transcript();
  }
  // Nothing stays held: a plain key after all of them has no modifier.
  Type({Down('Q'), Up('Q')});
  // Any press of q matches, whatever its modifiers. The release line must then say none, which
  // fails if an earlier case left a modifier held.
  EXPECT_TRUE(client->Next([](const std::string& l) { return l.rfind("press q", 0) == 0; }));
  EXPECT_EQ(*client->Next([](const std::string& l) { return l.rfind("release q", 0) == 0; }),
            "release q mods none");
}

TEST_F(WaylandBackends, ThePointerMovesToThePositionAndClicksWhereItIs) {
  auto client = NativeClient("sv.native.pointer", "Pointer native window");
  const WindowId window = Listed("Pointer native window");
  ASSERT_TRUE(Focus(window));
  // The single window fills the screen below its title bar.
  input().SetCursorPosition({60, 80});
  // The client prints this on pointer enter, so the cursor reached its surface.
  ASSERT_TRUE(client->NextStartingWith("pointer in")) << client->Transcript();
  EXPECT_EQ(input().CursorPosition(), (Point{60, 80}));
  input().SendMouseButton(MouseButtonEvent::LeftDown);
  input().SendMouseButton(MouseButtonEvent::LeftUp);
  input().SendMouseButton(MouseButtonEvent::RightDown);
  input().SendMouseButton(MouseButtonEvent::RightUp);
  // All four buttons are sent before reading. The lines come back in order because each search
  // moves past the line it found.
  const auto press = client->NextStartingWith("button left press");
  ASSERT_TRUE(press) << client->Transcript();
  int x = -1, y = -1;
  ASSERT_EQ(std::sscanf(press->c_str(), "button left press at %d %d", &x, &y), 2);
  // The client reports surface-local coordinates, so the screen point shifts by the window's
  // offset. The check accepts an offset of 0 to 19 pixels in x and 0 to 39 in y.
  EXPECT_TRUE(x > 40 && x <= 60 && y > 40 && y <= 80) << *press;
  EXPECT_TRUE(client->NextStartingWith("button left release"));
  EXPECT_TRUE(client->NextStartingWith("button right press"));
  EXPECT_TRUE(client->NextStartingWith("button right release"));

  // Off the screen the position is clamped to its edge, and so is what the backend reports.
  input().SetCursorPosition({-50, 5000});
  // Negative x goes to 0 and the large y to 719, the last row of this session's screen.
  EXPECT_EQ(input().CursorPosition(), (Point{0, 719}));
}

TEST_F(WaylandBackends, KeyNamesComeFromTheBackendsOwnKeymap) {
  const KeyboardState& keyboard = *services_->keyboard;
  EXPECT_EQ(keyboard.KeyName('A'), "A");
  EXPECT_EQ(keyboard.KeyName(0xBA), ";");
  EXPECT_EQ(keyboard.KeyName(0x1B), "Escape");
  EXPECT_EQ(keyboard.KeyName(0x70), "F1");
  EXPECT_EQ(keyboard.KeyName(0x07), "") << "a code that names no key";
  // Held only while the agent's own keyboard holds it.
  Type({Down(0x10)});
  EXPECT_TRUE(keyboard.IsKeyDown(0x10));
  Type({Up(0x10)});
  EXPECT_FALSE(keyboard.IsKeyDown(0x10));
}

// An X client in the same session, run as the session's user as XWayland asks.
TEST_F(WaylandBackends, AnXWaylandWindowIsListedByItsClassAndGetsTheStrokes) {
  const char* user = std::getenv("SV_SESSION_USER");
  const char* home = std::getenv("SV_SESSION_HOME");
  ASSERT_TRUE(user != nullptr && home != nullptr) << "run under with-test-services.sh --wayland";
  const std::string log = std::string(home) + "/xwayland-client.log";
  // Clears the log so that a line from an earlier run cannot satisfy the wait below.
  std::filesystem::remove(log);
  // A copy the session's user can run wherever the build tree lies.
  const std::string program = std::string(home) + "/sv_test_client";
  // The copy replaces any earlier one and gains read and execute rights for others, so the
  // session's user can run it from its home.
  std::filesystem::copy_file(SV_TEST_CLIENT, program,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(
      program, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  // setpriv takes on the session user's uid, gid and groups, and env sets HOME, before the copy
  // runs with its class, title and log path.
  Child client({"/usr/bin/setpriv", std::string("--reuid=") + user, std::string("--regid=") + user,
                "--init-groups", "/usr/bin/env", std::string("HOME=") + home, program,
                "SvXwaylandClient", "XWayland test window", log});
  // This shows only that setpriv was spawned, not that the X client started.
  ASSERT_TRUE(client.Started());
  const WindowId window = Listed("XWayland test window");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(windows().Describe(window)->className, "SvXwaylandClient");
  ASSERT_TRUE(Focus(window));
  Type({Down(0x11), Down('K'), Up('K'), Up(0x11)});
  std::vector<std::string> lines;
  // The log is read again on each try, so lines written after the keys arrive are seen.
  EXPECT_TRUE(WaitUntil(
      [&] {
        lines = test::ReadLines(log);
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.rfind("press k state 0x4", 0) == 0;  // with Control
        });
      },
      10s))
      << test::ReadText(log);
}

}  // namespace
}  // namespace sv
