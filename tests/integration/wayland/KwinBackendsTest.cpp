// The KWin backend against a headless KWin (scripts/with-test-services.sh --kwin), run as the
// session's user, as KWin lets only its own user's programs use its fake input: native clients
// (sv_wayland_client) and an XWayland one (sv_test_client) receive its strokes, and what KWin's
// script reports is what the window system says.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../Support.h"
#include "KwinSession.h"
#include "LineChild.h"
#include "SessionSuite.h"

namespace sv {
namespace {

using test::Child;
using test::WaitUntil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The desktop entry that lets this test program use KWin's fake input.
fs::path DesktopEntry() {
  return fs::path(Environment("SV_KWIN_APPLICATIONS")) / "sv-kwin-backends-test.desktop";
}

void PutDesktopEntry() {
  std::ofstream(DesktopEntry()) << "[Desktop Entry]\nType=Application\nName=KWin backend test\n"
                                << "Exec=" << fs::read_symlink("/proc/self/exe").string() << "\n"
                                << "NoDisplay=true\n"
                                << "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n";
}

// Makes KWin use the keyboard layout, as the user's settings do, and waits until the backend
// has the keymap that goes with it: the grave accent is a key of its own on a US keyboard only.
void UseLayout(const std::string& layout, const KeyboardState& keyboard) {
  const fs::path config = fs::path(Environment("SV_SESSION_HOME")) / ".config";
  fs::create_directories(config);
  std::ofstream(config / "kxkbrc") << "[Layout]\nLayoutList=" << layout << "\nUse=true\n";
  QDBusConnection::sessionBus().send(
      QDBusMessage::createSignal("/Layouts", "org.kde.keyboard", "reloadConfig"));
  const bool us = layout == "us";
  EXPECT_TRUE(WaitUntil([&] {
    QCoreApplication::processEvents();
    return keyboard.KeyName(0xC0).empty() != us;
  })) << layout;
}

std::unique_ptr<Child> NativeClient(const std::string& appId, const std::string& title) {
  auto client = std::make_unique<Child>(std::vector<std::string>{SV_WAYLAND_CLIENT, appId, title});
  EXPECT_TRUE(client->NextStartingWith("mapped")) << appId;
  return client;
}

KeyRecord Down(std::uint8_t key) { return {key, false}; }
KeyRecord Up(std::uint8_t key) { return {key, true}; }

// Run by a copy of this program at a path that no desktop entry names (see main).
TEST(KwinWithoutDesktopEntry, DeclinesInputSayingWhatToInstallButServesTheSetupTool) {
  SessionServices agent = OpenKwinSession(true);
  ASSERT_FALSE(agent.status.ok());
  EXPECT_EQ(agent.input, nullptr);
  ASSERT_EQ(agent.problems.size(), 1u);
  const std::string& problem = agent.problems.front();
  EXPECT_NE(problem.find("Exec=" + fs::read_symlink("/proc/self/exe").string() + " "),
            std::string::npos)
      << problem;
  EXPECT_NE(problem.find("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"), std::string::npos)
      << problem;

  // The setup tool sends no strokes: the windows and key names are all it needs.
  SessionServices setup = OpenKwinSession(false);
  ASSERT_TRUE(setup.status.ok()) << setup.status.error().message;
  EXPECT_TRUE(setup.problems.empty());
  EXPECT_NE(setup.windows, nullptr);
}

class KwinBackends : public SessionSuite<OpenKwinSession> {};

TEST_F(KwinBackends, ANativeWindowIsListedWithItsAppIdAndTitleUntilItCloses) {
  auto client = NativeClient("sv.native.listed", "Listed native window");
  ExpectListedUntilItCloses(*client, "sv.native.listed", "Listed native window");
}

TEST_F(KwinBackends, ActivateBringsForwardAWindowThatAnotherTookTheFocusFromOrThatIsMinimised) {
  auto first = NativeClient("sv.native.first", "First native window");
  auto second = NativeClient("sv.native.second", "Second native window");
  const WindowId one = Listed("First native window"), two = Listed("Second native window");
  ASSERT_TRUE(one != 0 && two != 0);
  // KWin gives a new window the focus.
  ASSERT_TRUE(windows().WaitForFocus(two, 5s));
  EXPECT_FALSE(windows().HasFocus(one));

  ASSERT_TRUE(Focus(one));
  EXPECT_FALSE(windows().HasFocus(two));
  EXPECT_TRUE(first->NextStartingWith("focus in"));
  EXPECT_EQ(windows().TopLevelWindows().front(), one);

  first->Signal(SIGUSR1);
  ASSERT_TRUE(first->NextStartingWith("minimise asked"));
  ASSERT_TRUE(WaitUntil([&] { return windows().IsMinimised(one) == true; }));
  ASSERT_TRUE(Focus(one));
  EXPECT_EQ(windows().IsMinimised(one), false);
  EXPECT_TRUE(first->NextStartingWith("focus in")) << first->Transcript();
}

// KWin stops a script for good when one of its calls fails: as if it had, the script is unloaded
// behind the backend's back.
TEST_F(KwinBackends, AScriptThatKwinStoppedIsLoadedAgainWhenItDoesNotAnswer) {
  auto first = NativeClient("sv.native.before", "Window before the stop");
  auto second = NativeClient("sv.native.after", "Window after the stop");
  const WindowId before = Listed("Window before the stop");
  ASSERT_TRUE(Listed("Window after the stop") != 0 && before != 0);
  QDBusMessage unload = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting",
                                                       "org.kde.kwin.Scripting", "unloadScript");
  unload.setArguments({"sonavista-windows-" + QCoreApplication::applicationName()});
  const QDBusMessage unloaded = QDBusConnection::sessionBus().call(unload);
  ASSERT_EQ(unloaded.arguments().value(0).toBool(), true) << unloaded.errorMessage().toStdString();

  ASSERT_TRUE(Focus(before));
  EXPECT_TRUE(first->NextStartingWith("focus in")) << first->Transcript();
  auto third = NativeClient("sv.native.later", "Window later still");
  EXPECT_NE(Listed("Window later still"), 0u) << "the new copy reports new windows";
  EXPECT_EQ(windows().FindByTitle("Window before the stop"), before) << "ids stay the same";
}

TEST_F(KwinBackends, WaitForFocusGivesUpAtItsLimitForAWindowThatIsNotActivated) {
  auto first = NativeClient("sv.native.idle", "Idle native window");
  auto second = NativeClient("sv.native.busy", "Busy native window");
  const WindowId idle = Listed("Idle native window"), busy = Listed("Busy native window");
  ASSERT_TRUE(Focus(busy));
  EXPECT_FALSE(windows().WaitForFocus(idle, 200ms));
  EXPECT_TRUE(windows().HasFocus(busy));
}

TEST_F(KwinBackends, KeyStrokesArriveWithTheirModifiersAtTheFocusedNativeWindow) {
  auto client = NativeClient("sv.native.keys", "Keys native window");
  const WindowId window = Listed("Keys native window");
  ASSERT_TRUE(Focus(window));
  ASSERT_TRUE(client->NextStartingWith("focus in"));

  struct Case {
    std::vector<KeyRecord> records;
    std::string press;  // the press line of the last key down
  };
  const Case cases[] = {
      {{Down('P'), Up('P')}, "press p mods none"},
      {{Down(0x11), Down('P'), Up('P'), Up(0x11)}, "press p mods ctrl"},
      {{Down(0x11), Down(0x10), Down('F'), Up('F'), Up(0x10), Up(0x11)}, "press F mods shift+ctrl"},
      {{Down(0x20), Up(0x20)}, "press space mods none"},
      {{Down(0x11), Down(0x74), Up(0x74), Up(0x11)}, "press F5 mods ctrl"},
      {{Down(0xA2), Down(0xBA), Up(0xBA), Up(0xA2)}, "press semicolon mods ctrl"},
      {{Down(0xB3), Up(0xB3)}, "press XF86AudioPlay mods none"},
  };
  for (const Case& c : cases) {
    input().SendKeys(c.records);
    const auto line = client->Next([&](const std::string& l) { return l == c.press; });
    EXPECT_TRUE(line) << c.press << '\n' << client->Transcript();
  }
  // Nothing stays held: a plain key after all of them has no modifier.
  Type({Down('Q'), Up('Q')});
  EXPECT_TRUE(client->Next([](const std::string& l) { return l.rfind("press q", 0) == 0; }));
  EXPECT_EQ(*client->Next([](const std::string& l) { return l.rfind("release q", 0) == 0; }),
            "release q mods none");
}

TEST_F(KwinBackends, AGermanLayoutGetsTheKeysTheirSymbolsAreOnWithShiftWhereTheyNeedIt) {
  auto client = NativeClient("sv.native.german", "German native window");
  const WindowId window = Listed("German native window");
  ASSERT_TRUE(Focus(window));
  UseLayout("de", *services_->keyboard);
  struct Case {
    std::vector<KeyRecord> records;
    std::string press;
  };
  const Case cases[] = {
      {{Down('Z'), Up('Z')}, "press z mods none"},  // where a US keyboard has Y
      {{Down('Y'), Up('Y')}, "press y mods none"},
      {{Down(0x11), Down('Z'), Up('Z'), Up(0x11)}, "press z mods ctrl"},
      {{Down(0xBA), Up(0xBA)}, "press semicolon mods shift"},  // Shift and the comma key
      {{Down(0xBF), Up(0xBF)}, "press slash mods shift"},      // Shift and 7
      {{Down(0xDC), Up(0xDC)}, "press backslash mods none"},   // AltGr and the sharp s key
  };
  for (const Case& c : cases) {
    input().SendKeys(c.records);
    const auto line = client->Next([&](const std::string& l) { return l == c.press; });
    EXPECT_TRUE(line) << c.press << '\n' << client->Transcript();
  }
  // A Shift the strokes hold stays held across symbols that need it.
  Type({Down(0x10), Down(0xBA), Up(0xBA), Down(0xBA), Up(0xBA), Up(0x10)});
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(client->Next([](const std::string& l) {
      return l.rfind("press ", 0) == 0 && l.find("Shift") == std::string::npos;
    }) == "press semicolon mods shift")
        << client->Transcript();
  }
  // The Shift put around a symbol is let go again.
  Type({Down('A'), Up('A')});
  EXPECT_TRUE(client->Next([](const std::string& l) { return l == "press a mods none"; }))
      << client->Transcript();
  UseLayout("us", *services_->keyboard);
}

TEST_F(KwinBackends, ThePointerMovesToThePositionAndClicksWhereItIs) {
  auto client = NativeClient("sv.native.pointer", "Pointer native window");
  const WindowId window = Listed("Pointer native window");
  ASSERT_TRUE(Focus(window));
  input().SetCursorPosition({0, 0});
  input().SetCursorPosition({640, 400});
  const auto entered = client->NextStartingWith("pointer in");
  ASSERT_TRUE(entered) << client->Transcript();
  EXPECT_EQ(input().CursorPosition(), (Point{640, 400}));
  input().SendMouseButton(MouseButtonEvent::LeftDown);
  input().SendMouseButton(MouseButtonEvent::LeftUp);
  input().SendMouseButton(MouseButtonEvent::RightDown);
  input().SendMouseButton(MouseButtonEvent::RightUp);
  const auto press = client->NextStartingWith("button left press");
  ASSERT_TRUE(press) << client->Transcript();
  EXPECT_TRUE(client->NextStartingWith("button left release"));
  EXPECT_TRUE(client->NextStartingWith("button right press"));
  EXPECT_TRUE(client->NextStartingWith("button right release"));
  // A move of 10 pixels moves the pointer in the window by as much.
  int x = -1, y = -1;
  ASSERT_EQ(std::sscanf(press->c_str(), "button left press at %d %d", &x, &y), 2);
  input().SetCursorPosition({650, 390});
  input().SendMouseButton(MouseButtonEvent::LeftDown);
  input().SendMouseButton(MouseButtonEvent::LeftUp);
  EXPECT_TRUE(client->Next([&](const std::string& l) {
    return l == "button left press at " + std::to_string(x + 10) + " " + std::to_string(y - 10);
  })) << client->Transcript();

  // Off the screen the position is clamped to its edge, and so is what the backend reports.
  input().SetCursorPosition({-50, 5000});
  EXPECT_EQ(input().CursorPosition(), (Point{0, 799}));
}

TEST_F(KwinBackends, KeyNamesComeFromTheKeymapKwinUses) {
  const KeyboardState& keyboard = *services_->keyboard;
  EXPECT_EQ(keyboard.KeyName('A'), "A");
  EXPECT_EQ(keyboard.KeyName(0xBA), ";");
  EXPECT_EQ(keyboard.KeyName(0x1B), "Escape");
  EXPECT_EQ(keyboard.KeyName(0x70), "F1");
  EXPECT_EQ(keyboard.KeyName(0x07), "") << "a code that names no key";
  Type({Down(0x10)});
  EXPECT_TRUE(keyboard.IsKeyDown(0x10));
  Type({Up(0x10)});
  EXPECT_FALSE(keyboard.IsKeyDown(0x10));
}

TEST_F(KwinBackends, AProgramWithoutADesktopEntryIsRefusedInputAndToldWhatToInstall) {
  const fs::path copy = fs::path(Environment("SV_SESSION_HOME")) / "kwin-backends-test-copy";
  fs::copy_file("/proc/self/exe", copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);
  const std::string output =
      test::Run(copy.string() + " --without-desktop-entry --gtest_brief=1 2>&1; echo exit $?");
  EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
  EXPECT_NE(output.find("1 test"), std::string::npos) << output;
}

// KWin keeps the class of an X window in lower case: the backend reads it from XWayland.
TEST_F(KwinBackends, AnXWaylandWindowIsListedByItsClassAndGetsTheStrokes) {
  const std::string log = Environment("SV_SESSION_HOME") + "/xwayland-client.log";
  fs::remove(log);
  Child client({SV_TEST_CLIENT, "SvXwaylandClient", "XWayland test window", log});
  ASSERT_TRUE(client.Started());
  const WindowId window = Listed("XWayland test window");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(windows().Describe(window)->className, "SvXwaylandClient");
  ASSERT_TRUE(Focus(window));
  Type({Down(0x11), Down('K'), Up('K'), Up(0x11)});
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto lines = test::ReadLines(log);
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.rfind("press k state 0x4", 0) == 0;  // with Control
        });
      },
      10s))
      << test::ReadText(log);
}

}  // namespace
}  // namespace sv

// QtDBus, which the window script is reached by, wants an application object. KWin reads the
// desktop entries again only some time after a program connected: the entry goes in before any
// test connects. With --without-desktop-entry, the copy of this program runs the one suite that
// its entry must not name.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const bool withoutEntry = argc > 1 && std::string(argv[1]) == "--without-desktop-entry";
  ::testing::InitGoogleTest(&argc, argv);
  if (sv::Environment("SV_KWIN_APPLICATIONS").empty()) {
    std::fprintf(stderr, "run under scripts/with-test-services.sh --kwin\n");
    return 1;
  }
  if (withoutEntry) {
    ::testing::GTEST_FLAG(filter) = "KwinWithoutDesktopEntry.*";
  } else {
    sv::PutDesktopEntry();
    std::string& filter = ::testing::GTEST_FLAG(filter);
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    filter += "KwinWithoutDesktopEntry.*";
  }
  return RUN_ALL_TESTS();
}
