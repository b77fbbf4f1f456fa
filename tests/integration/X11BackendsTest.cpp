// The X11 backends against a real X server with a window manager (see
// scripts/with-test-services.sh), driving a small test client that logs what it receives.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros such as None and Bool.
#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <regex>

#include "BuildVersion.h"
#include "Launcher.h"
#include "MouseControl.h"
#include "SendKey.h"
#include "Support.h"
#include "WindowTitles.h"
#include "X11Connection.h"
#include "X11InputSynth.h"
#include "X11Keymap.h"
#include "X11Services.h"
#include "X11WindowSystem.h"

// Passed to posix_spawn so test clients inherit this process's environment, DISPLAY included.
extern char** environ;

namespace sv {
namespace {

using test::WaitUntil;
using Lines = std::vector<std::string>;

// Sets an environment variable for the life of the object.
class EnvironmentChange {
 public:
  // A null value unsets the variable for the object's life.
  EnvironmentChange(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // old_ is empty when the variable was unset before, so the destructor unsets it again.
  ~EnvironmentChange() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept: the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

struct Client {
  pid_t pid = 0;
  std::string log;
  // Stays 0 until the client's log reports its mapped window.
  WindowId window = 0;
};

class X11Backends : public ::testing::Test {
 protected:
  void SetUp() override {
    // x is opened as the fixture is built, before SetUp; a failed open stops the test here with
    // the factory's reason.
    ASSERT_TRUE(x.status.ok()) << x.status.error().message;
    // A connection of the test's own, apart from the backends', for reading and changing window
    // state behind their back.
    probe_ = XOpenDisplay(nullptr);
    ASSERT_NE(probe_, nullptr);
    char pattern[] = "/tmp/sv-x11-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }

  void TearDown() override {
    // SIGTERM ends each test client, and waitpid reaps it so no zombie outlives the test.
    for (const Client& client : clients_) {
      kill(client.pid, SIGTERM);
      waitpid(client.pid, nullptr, 0);
    }
    if (probe_) XCloseDisplay(probe_);
    test::Run("rm -rf '" + directory_ + "'");
  }

  // Starts a test client and waits until its window is mapped.
  Client StartClient(const std::string& className, const std::string& title,
                     bool takesFocus = true) {
    Client client;
    // The client's index in clients_ keeps each log file apart.
    client.log = directory_ + "/client" + std::to_string(clients_.size()) + ".log";
    std::string program = SV_TEST_CLIENT;
    std::string noFocus = "no-focus";
    // With takesFocus the fifth slot is nullptr and ends argv after LOG, so the client sees four
    // arguments; otherwise it also gets no-focus.
    char* argv[] = {
        program.data(),    const_cast<char*>(className.c_str()),  const_cast<char*>(title.c_str()),
        client.log.data(), takesFocus ? nullptr : noFocus.data(), nullptr};
    EXPECT_EQ(posix_spawn(&client.pid, argv[0], nullptr, nullptr, argv, environ), 0);
    clients_.push_back(client);
    std::smatch match;
    // The client writes 'mapped 0x...' on MapNotify; stoul with base 16 accepts the 0x prefix.
    EXPECT_TRUE(WaitUntil([&] {
      const std::string text = test::ReadText(client.log);
      static const std::regex mapped("mapped (0x[0-9a-f]+)");
      if (!std::regex_search(text, match, mapped)) return false;
      client.window = std::stoul(match[1].str(), nullptr, 16);
      return true;
    })) << "the test client did not map its window";
    // The window manager lists it once it manages it.
    EXPECT_TRUE(WaitUntil([&] { return Listed(client.window); }));
    return client;
  }

  bool Listed(WindowId window) {
    for (WindowId w : x.windows->TopLevelWindows()) {
      if (w == window) return true;
    }
    return false;
  }

  // Activates the client's window and waits until it has the keyboard focus (and, under a
  // window manager, is the active window).
  void Focus(const Client& client, bool managed = true) {
    ActivateWindow(*x.windows, client.window);
    ASSERT_TRUE(WaitUntil([&] {
      // Without a window manager nothing sets _NET_ACTIVE_WINDOW, so managed false waits for the
      // client's focus line alone.
      return HasFocus(client) && (!managed || ActiveWindow() == client.window);
    })) << "the test client did not get the focus";
  }

  bool HasFocus(const Client& client) {
    Lines lines = test::ReadLines(client.log);
    // Scanned from the end, the last focus line decides; a log with none reads as unfocused.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (*it == "focus in") return true;
      if (*it == "focus out") return false;
    }
    return false;
  }

  WindowId ActiveWindow() {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    WindowId active = 0;
    // One long of _NET_ACTIVE_WINDOW from the root, typed WINDOW; Xlib hands 32-bit properties
    // back as longs, hence the unsigned long read. Absent or empty, 0 is returned.
    if (XGetWindowProperty(probe_, DefaultRootWindow(probe_),
                           XInternAtom(probe_, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        count == 1) {
      active = *reinterpret_cast<unsigned long*>(data);
    }
    if (data) XFree(data);
    return active;
  }

  // The key events of the client's log from line `from` on, as "press NAME" or "release NAME".
  static Lines KeyEvents(const Client& client, std::size_t from, Lines* states = nullptr) {
    Lines events;
    Lines lines = test::ReadLines(client.log);
    static const std::regex key("(press|release) (\\S+) state (0x[0-9a-f]+) keycode (\\d+)");
    // Lines before from are skipped, so a case sees only what its own stroke produced; states,
    // when given, gets each key event's hex state in the same order.
    for (std::size_t i = from; i < lines.size(); ++i) {
      std::smatch match;
      if (!std::regex_match(lines[i], match, key)) continue;
      events.push_back(match[1].str() + " " + match[2].str());
      if (states) states->push_back(match[3].str());
    }
    return events;
  }

  // xdotool asks the server apart from the backend; output that does not match reads as -1,-1,
  // which no case expects.
  Point PointerAsXdotoolSees() {
    std::smatch match;
    const std::string text = test::Run("xdotool getmouselocation");
    static const std::regex location("x:(-?\\d+) y:(-?\\d+)");
    if (!std::regex_search(text, match, location)) return {-1, -1};
    return {std::stoi(match[1].str()), std::stoi(match[2].str())};
  }

  X11Services x = OpenX11Services();
  Display* probe_ = nullptr;  // the test's own connection, for looking
  std::string directory_;
  std::vector<Client> clients_;
};

TEST_F(X11Backends, KeyStrokesArriveAsTheirRecordsInOrder) {
  const Client client = StartClient("SvKeys", "keys");
  Focus(client);
  struct Case {
    std::uint32_t actionValue;
    Lines events;
  };
  // Each case pairs an action value with the exact key events the client must log, modifiers
  // pressed before the key and released after it.
  const Case cases[] = {
      {0x1150, {"press Control_L", "press p", "release p", "release Control_L"}},
      {0x20, {"press space", "release space"}},  // the code 0 records send nothing
      {0x1011122E,
       {"press Alt_L", "press Control_L", "press Shift_L", "press Delete", "release Delete",
        "release Shift_L", "release Control_L", "release Alt_L"}},
  };
  for (const auto& c : cases) {
    // The log's length before the stroke, so earlier cases' events are left out.
    const std::size_t from = test::ReadLines(client.log).size();
    SendKeyStroke(*x.input, c.actionValue);
    Lines events;
    // Waits for at least the expected count, then compares exactly, so an extra, missing or
    // reordered event fails the case.
    WaitUntil([&] { return (events = KeyEvents(client, from)).size() >= c.events.size(); });
    EXPECT_EQ(events, c.events) << std::hex << c.actionValue;
  }
}

TEST_F(X11Backends, TheKeyOfAStrokeSeesItsModifiersHeld) {
  const Client client = StartClient("SvKeys", "keys");
  Focus(client);
  SendKeyStroke(*x.input, 0x1150);
  Lines states;
  ASSERT_TRUE(WaitUntil([&] {
    states.clear();
    return KeyEvents(client, 0, &states).size() == 4;
  }));
  // states[1] belongs to 'press p'; an X state field gives the modifiers held just before that
  // event, so Control must be in it.
  EXPECT_EQ(std::stoul(states[1], nullptr, 16) & ControlMask, unsigned{ControlMask});
}

TEST_F(X11Backends, AKeysymTheLayoutLacksArrivesThroughASpareKeyCodeThatIsGivenBack) {
  const Client client = StartClient("SvKeys", "keys");
  Focus(client);
  // The test needs a layout without F13, or no spare key code would be used.
  ASSERT_EQ(X11Keymap(probe_).Unshifted(XK_F13), 0) << "the layout has F13 after all";
  {
    // An input object of its own, so leaving this scope gives its spare key code back.
    X11InputSynth input(X11Connection::Open());
    SendKeyStroke(input, 0x7C);  // F13
    Lines events;
    WaitUntil([&] { return (events = KeyEvents(client, 0)).size() >= 2; });
    EXPECT_EQ(events, (Lines{"press F13", "release F13"}));
    SendKeyStroke(input, 0x7C);  // the spare stays mapped for the next stroke
    WaitUntil([&] { return (events = KeyEvents(client, 0)).size() >= 4; });
    // Exactly four: the second stroke added one press and one release.
    EXPECT_EQ(events.size(), 4u);
  }
  // With that input object gone, the layout again has no key code for F13.
  EXPECT_TRUE(WaitUntil([&] { return X11Keymap(probe_).Unshifted(XK_F13) == 0; }));
}

TEST_F(X11Backends, MediaKeysUseTheLayoutsOwnKeyCodes) {
  const Client client = StartClient("SvKeys", "keys");
  Focus(client);
  // The key code the layout itself gives XF86AudioPlay; 0 would mean the layout lacks it.
  const KeyCode play = X11Keymap(probe_).Unshifted(XF86XK_AudioPlay);
  ASSERT_NE(play, 0);
  SendKeyStroke(*x.input, 0xB3);
  SendKeyStroke(*x.input, 0xB0);
  SendKeyStroke(*x.input, 0xAD);
  Lines events;
  WaitUntil([&] { return (events = KeyEvents(client, 0)).size() >= 6; });
  EXPECT_EQ(events,
            (Lines{"press XF86AudioPlay", "release XF86AudioPlay", "press XF86AudioNext",
                   "release XF86AudioNext", "press XF86AudioMute", "release XF86AudioMute"}));
  // The play stroke came with no modifiers on the layout's own key code, not on a spare one.
  EXPECT_NE(
      test::ReadText(client.log).find("XF86AudioPlay state 0x0 keycode " + std::to_string(play)),
      std::string::npos);
}

TEST_F(X11Backends, MouseMovesByTheComputedPixels) {
  MouseControl mouse(*x.input);
  // The starting point for the cases, which move on from where the one before ended.
  x.input->SetCursorPosition({200, 300});
  ASSERT_TRUE(WaitUntil([&] { return PointerAsXdotoolSees() == Point{200, 300}; }));

  struct Case {
    std::uint32_t code;
    std::uint32_t previousCode;
    std::int32_t speed;
    Point expected;
  };
  const Case cases[] = {
      {0x04830200, 0, 5, {203, 298}},           // 3 right, 2 up
      {0x04858500, 0x04830200, 5, {208, 303}},  // after the jump away and back
      {0x04050000, 0, 10, {198, 303}},          // double speed
      {0x04820200, 0, 1, {198, 303}},           // a fifth: too little to move
  };
  for (const auto& c : cases) {
    // The expected points are absolute, each reached from the previous case's position.
    mouse.MouseAction(c.code, c.previousCode, c.speed);
    EXPECT_TRUE(WaitUntil([&] { return PointerAsXdotoolSees() == c.expected; }))
        << std::hex << c.code << std::dec << ": at " << PointerAsXdotoolSees().x << ","
        << PointerAsXdotoolSees().y;
  }
  // The backend's own reading agrees with xdotool after the last case, which did not move.
  EXPECT_EQ(x.input->CursorPosition(), (Point{198, 303}));
}

TEST_F(X11Backends, ButtonPressesAndReleasesReachTheWindowUnderThePointer) {
  const Client client = StartClient("SvMouse", "mouse");
  Focus(client);
  int rootX = 0, rootY = 0;
  Window child;
  // 160,120 is the middle of the client's 320x240 window, turned into root coordinates for the
  // pointer.
  XTranslateCoordinates(probe_, client.window, DefaultRootWindow(probe_), 160, 120, &rootX, &rootY,
                        &child);
  x.input->SetCursorPosition({rootX, rootY});
  ASSERT_TRUE(WaitUntil([&] { return x.input->CursorPosition() == Point{rootX, rootY}; }));

  MouseControl mouse(*x.input);
  mouse.MouseAction(0x04000002, 0, 5);
  mouse.MouseAction(0x04000002, 0x04000002, 5);  // held: no second press
  // The expected log shows button 1 pressed once, button 3 pressed while 1 stays down, and
  // ReleaseMouseButtons releasing 1 before 3.
  mouse.MouseAction(0x04000004, 0x04000002, 5);
  mouse.ReleaseMouseButtons();
  const std::string at = " at " + std::to_string(rootX) + " " + std::to_string(rootY);
  const Lines expected{"button press 1" + at, "button press 3" + at, "button release 1" + at,
                       "button release 3" + at};
  Lines buttons;
  // Other log lines are dropped; the wait ends once as many button lines as expected have come.
  WaitUntil([&] {
    buttons.clear();
    for (const auto& line : test::ReadLines(client.log)) {
      if (line.starts_with("button")) buttons.push_back(line);
    }
    return buttons.size() >= expected.size();
  });
  EXPECT_EQ(buttons, expected);
}

TEST_F(X11Backends, FindProgramWindowMatchesTheClassExactlyAndTakesTheTopmost) {
  const Client first = StartClient("SvProbe", "first");
  const Client second = StartClient("SvProbe", "second");
  const Client other = StartClient("svprobe", "other");

  ActivateWindow(*x.windows, first.window);
  // Both windows share the class, so the one activated last, now topmost, must be returned.
  EXPECT_TRUE(WaitUntil([&] { return FindProgramWindow(*x.windows, "SvProbe") == first.window; }));
  ActivateWindow(*x.windows, second.window);
  EXPECT_TRUE(WaitUntil([&] { return FindProgramWindow(*x.windows, "SvProbe") == second.window; }));

  // Class matching is case-sensitive: each spelling finds only its own window.
  EXPECT_EQ(FindProgramWindow(*x.windows, "svprobe"), other.window);
  EXPECT_EQ(FindProgramWindow(*x.windows, "SVPROBE"), 0u);
  EXPECT_EQ(FindProgramWindow(*x.windows, "sv_test_client"), 0u);  // the instance part

  const auto facts = x.windows->Describe(second.window);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->title, "second");
  EXPECT_EQ(facts->className, "SvProbe");
  EXPECT_TRUE(facts->visible);
  EXPECT_FALSE(facts->hasParent);
}

TEST_F(X11Backends, ActivateWindowRestoresAMinimisedWindowAndMakesItActive) {
  const Client client = StartClient("SvMini", "minimised");
  const Client cover = StartClient("SvCover", "cover");
  Focus(cover);
  // Minimised from another client; the wait accepts only a definite true.
  test::Run("xdotool windowminimize " + std::to_string(client.window));
  ASSERT_TRUE(WaitUntil([&] { return x.windows->IsMinimised(client.window) == true; }));
  EXPECT_TRUE(x.windows->Describe(client.window)->visible);  // minimised still counts
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvMini"), client.window);

  ActivateWindow(*x.windows, client.window);
  EXPECT_TRUE(WaitUntil([&] {
    return x.windows->IsMinimised(client.window) == false && ActiveWindow() == client.window &&
           HasFocus(client);
  }));
  // TopLevelWindows lists the topmost first, so the restored window must come before the cover
  // that was above it.
  const auto order = x.windows->TopLevelWindows();
  EXPECT_LT(std::find(order.begin(), order.end(), client.window) - order.begin(),
            std::find(order.begin(), order.end(), cover.window) - order.begin());
}

TEST_F(X11Backends, AStrokeSentOnceTheFocusHasComeReachesTheActivatedWindow) {
  const Client player = StartClient("SvPlayer", "player");
  const Client other = StartClient("SvOther", "other");
  const Lines ctrlP{"press Control_L", "press p", "release p", "release Control_L"};
  // Ten rounds, since a stroke sent before the focus has moved would reach the other window.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    Focus(other);
    EXPECT_FALSE(x.windows->HasFocus(player.window));
    const std::size_t from = test::ReadLines(player.log).size();
    // FocusForKeyStroke returns only after the focus has come, so HasFocus holds at once, without
    // waiting.
    EXPECT_TRUE(FocusForKeyStroke(*x.windows, player.window));
    EXPECT_TRUE(x.windows->HasFocus(player.window));
    EXPECT_FALSE(x.windows->HasFocus(other.window));
    SendKeyStroke(*x.input, 0x1150);
    // Counts both logs, so a stroke that went to the wrong window also ends the wait.
    WaitUntil([&] { return KeyEvents(player, from).size() + KeyEvents(other, 0).size() >= 4; });
    EXPECT_EQ(KeyEvents(player, from), ctrlP);
  }
  // Over all rounds the other window got no key events at all.
  EXPECT_EQ(KeyEvents(other, 0), Lines{});
}

TEST_F(X11Backends, TheWaitForTheFocusEndsAtItsLimitWhenTheWindowTakesNone) {
  const Client shy = StartClient("SvShy", "shy", /*takesFocus=*/false);
  const Client other = StartClient("SvOther", "other");
  Focus(other);
  // The client refuses input, so activation never gives it the focus.
  x.windows->Activate(shy.window);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(x.windows->WaitForFocus(shy.window, std::chrono::milliseconds(300)));
  const auto waited = std::chrono::steady_clock::now() - start;
  // The wait lasts at least its 300 ms limit and ends well before 3 seconds.
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(3));
  // The focus stays where it was.
  EXPECT_TRUE(x.windows->HasFocus(other.window));
}

TEST_F(X11Backends, WindowsAreFoundByTheirExactTitle) {
  const Client setup = StartClient("Keyloom", std::string(kSetupMainWindowTitle));
  EXPECT_EQ(x.windows->FindByTitle(kSetupMainWindowTitle), setup.window);
  // Only an exact title matches; neither of the two other titles finds this window.
  EXPECT_EQ(x.windows->FindByTitle(kSetupInstanceTitle), 0u);
  EXPECT_EQ(x.windows->FindByTitle("sonavista - device setup v" SV_VERSION), 0u);
}

TEST_F(X11Backends, AWindowThatIsGoneIsNeitherDescribedNorPlaced) {
  const Client client = StartClient("SvGone", "gone");
  // Killed without closing its window: the server destroys the window when the client's connection
  // goes.
  kill(client.pid, SIGKILL);
  ASSERT_TRUE(WaitUntil([&] { return !x.windows->Describe(client.window); }));
  EXPECT_FALSE(x.windows->IsMinimised(client.window));
  // Restore and Activate on a destroyed window must return without effect, and HasFocus stays
  // false.
  x.windows->Restore(client.window);
  x.windows->Activate(client.window);
  EXPECT_FALSE(x.windows->HasFocus(client.window));
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvGone"), 0u);
}

TEST_F(X11Backends, KeyNamesFollowTheLayout) {
  struct Case {
    std::uint8_t virtualKey;
    std::string name;
  };
  // Each virtual key code is paired with the name the current layout gives it; codes without a key
  // give an empty name.
  const Case cases[] = {
      {0x41, "A"},  {0x5A, "Z"},   {0x31, "1"},    {0xBA, ";"},
      {0xDE, "'"},  {0xC0, "`"},   {0xE2, "<"},    {0x1B, "Escape"},
      {0x70, "F1"}, {0x87, "F24"}, {0x60, "KP_0"}, {0xB3, "XF86AudioPlay"},
      {0x20, " "},  {0x01, ""},    {0x07, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(x.keyboard->KeyName(c.virtualKey), c.name) << std::hex << int(c.virtualKey);
  }
}

TEST_F(X11Backends, HeldKeysAndButtonsAreSeen) {
  const Client client = StartClient("SvHeld", "held");
  Focus(client);
  const KeyRecord rightCtrlDown[] = {{0xA3, false}};
  const KeyRecord rightCtrlUp[] = {{0xA3, true}};
  // The record's second field false presses the key and true releases it.
  x.input->SendKeys(rightCtrlDown);
  // Holding 0xA3 also makes 0x11 read as down, while 0xA2 stays up.
  EXPECT_TRUE(WaitUntil([&] { return x.keyboard->IsKeyDown(0x11); }));
  EXPECT_TRUE(x.keyboard->IsKeyDown(0xA3));
  EXPECT_FALSE(x.keyboard->IsKeyDown(0xA2));
  x.input->SendKeys(rightCtrlUp);
  EXPECT_TRUE(WaitUntil([&] { return !x.keyboard->IsKeyDown(0x11); }));

  x.input->SendMouseButton(MouseButtonEvent::LeftDown);
  // A held left button is read through IsKeyDown(0x01); 0x02 stays up.
  EXPECT_TRUE(WaitUntil([&] { return x.keyboard->IsKeyDown(0x01); }));
  EXPECT_FALSE(x.keyboard->IsKeyDown(0x02));
  x.input->SendMouseButton(MouseButtonEvent::LeftUp);
  EXPECT_TRUE(WaitUntil([&] { return !x.keyboard->IsKeyDown(0x01); }));
}

TEST_F(X11Backends, AStrokeAfterTheKeyboardMappingChangedUsesTheNewMapping) {
  const Client client = StartClient("SvRemap", "remap");
  Focus(client);
  const KeyCode original = X11Keymap(probe_).Unshifted(XK_a);
  const std::vector<KeyCode> spare = X11Keymap(probe_).Unused();
  ASSERT_NE(original, 0);
  ASSERT_FALSE(spare.empty());
  SendKeyStroke(*x.input, 0x41);  // the mapping as it was is read and kept
  ASSERT_TRUE(WaitUntil([&] { return KeyEvents(client, 0).size() >= 2; }));

  // Another client moves "a" to a spare key code, as xmodmap does.
  KeySym a[2] = {XK_a, XK_A};
  KeySym nothing[2] = {NoSymbol, NoSymbol};
  // First key code, two keysyms per code, one code: a and A go to the spare code, and the next
  // call empties the original one.
  XChangeKeyboardMapping(probe_, spare.front(), 2, a, 1);
  XChangeKeyboardMapping(probe_, original, 2, nothing, 1);
  // XSync makes the server apply both changes before the stroke is sent.
  XSync(probe_, False);
  const std::size_t from = test::ReadLines(client.log).size();
  // As a press does: the focus is looked at first.
  ASSERT_TRUE(FocusForKeyStroke(*x.windows, client.window));
  SendKeyStroke(*x.input, 0x41);
  Lines events;
  WaitUntil([&] { return (events = KeyEvents(client, from)).size() >= 2; });

  // The layout is put back before the checks, so a failing check does not leave a moved a for
  // later tests.
  XChangeKeyboardMapping(probe_, original, 2, a, 1);
  XChangeKeyboardMapping(probe_, spare.front(), 2, nothing, 1);
  XSync(probe_, False);
  EXPECT_EQ(events, (Lines{"press a", "release a"}));
  // The press must carry the spare key code, so the kept mapping has been read anew.
  EXPECT_NE(
      test::ReadText(client.log).find("press a state 0x0 keycode " + std::to_string(spare.front())),
      std::string::npos)
      << "the stroke did not use the new key code " << int(spare.front()) << ":\n"
      << test::ReadText(client.log);
}

TEST_F(X11Backends, AWindowIsFoundByTheClassAndTitleItHasNow) {
  const Client client = StartClient("SvBefore", "before");
  ASSERT_EQ(FindProgramWindow(*x.windows, "SvBefore"), client.window);
  ASSERT_EQ(x.windows->FindByTitle("before"), client.window);

  XClassHint hint{const_cast<char*>("sv_test_client"), const_cast<char*>("SvAfter")};
  // Class and title are changed from the test's connection, so the backends learn of it only by
  // asking the server.
  XSetClassHint(probe_, client.window, &hint);
  const std::string title = "after";
  XChangeProperty(probe_, client.window, XInternAtom(probe_, "_NET_WM_NAME", False),
                  XInternAtom(probe_, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  XSync(probe_, False);

  // Searched right after XSync, with no wait: a search must not answer from what it saw before.
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvBefore"), 0u);
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvAfter"), client.window);
  // WM_NAME still says before, set by the client's XStoreName, yet it finds nothing: _NET_WM_NAME
  // is the title that counts.
  EXPECT_EQ(x.windows->FindByTitle("before"), 0u);
  EXPECT_EQ(x.windows->FindByTitle("after"), client.window);
}

TEST_F(X11Backends, ATitleChangedJustBeforeASearchIsSeenByIt) {
  const Client client = StartClient("SvRetitled", "title 0");
  ASSERT_EQ(FindProgramWindow(*x.windows, "SvRetitled"), client.window);
  const Atom netName = XInternAtom(probe_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(probe_, "UTF8_STRING", False);
  // Twenty rounds, each changing the title just before searching for it.
  for (int round = 1; round <= 20; ++round) {
    SCOPED_TRACE(round);
    const std::string title = "title " + std::to_string(round);
    XChangeProperty(probe_, client.window, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XSync(probe_, False);
    EXPECT_EQ(x.windows->FindByTitle(title), client.window);
    EXPECT_EQ(x.windows->Describe(client.window)->title, title);
    // A title emptied makes the window no candidate.
    XChangeProperty(probe_, client.window, netName, utf8, 8, PropModeReplace, nullptr, 0);
    XDeleteProperty(probe_, client.window, XA_WM_NAME);
    XSync(probe_, False);
    // The next round sets a new title, which must make the window findable again.
    EXPECT_EQ(FindProgramWindow(*x.windows, "SvRetitled"), 0u);
  }
}

// An action asks the server once, up front; the focus after an activation inside it is asked
// for again, and the next action sees what changed after the last.
TEST_F(X11Backends, AnActionSeesTheFocusItGaveAndTheNextActionSeesLaterChanges) {
  const Client player = StartClient("SvPlayer", "player");
  const Client other = StartClient("SvOther", "other");
  Focus(other);
  {
    WindowAction action(*x.windows);
    EXPECT_EQ(x.windows->FindByTitle("player"), player.window);
    EXPECT_EQ(FindProgramWindow(*x.windows, "SvPlayer"), player.window);
    EXPECT_FALSE(x.windows->HasFocus(player.window));
    EXPECT_TRUE(FocusForKeyStroke(*x.windows, player.window));
    // The focus given inside this action is seen without leaving it.
    EXPECT_TRUE(x.windows->HasFocus(player.window));
    EXPECT_FALSE(x.windows->HasFocus(other.window));
  }
  const Atom netName = XInternAtom(probe_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(probe_, "UTF8_STRING", False);
  const std::string renamed = "renamed";
  // Renamed and refocused between the two actions, outside any action.
  XChangeProperty(probe_, player.window, netName, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(renamed.data()), int(renamed.size()));
  XSync(probe_, False);
  Focus(other);
  {
    WindowAction action(*x.windows);
    // A new action sees both the new title and the focus back on other.
    EXPECT_EQ(x.windows->FindByTitle("renamed"), player.window);
    EXPECT_FALSE(x.windows->HasFocus(player.window));
    EXPECT_TRUE(x.windows->HasFocus(other.window));
  }
}

TEST_F(X11Backends, AWindowMinimisedRestoredOrDestroyedBetweenSearchesIsSeen) {
  const Client client = StartClient("SvChanging", "changing");
  const Client cover = StartClient("SvCover", "cover");
  Focus(cover);
  ASSERT_EQ(FindProgramWindow(*x.windows, "SvChanging"), client.window);

  // --sync makes xdotool wait until the window is minimised.
  test::Run("xdotool windowminimize --sync " + std::to_string(client.window));
  ASSERT_TRUE(WaitUntil([&] { return x.windows->IsMinimised(client.window) == true; }));
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvChanging"), client.window);  // still a candidate

  ActivateWindow(*x.windows, client.window);
  // ActivateWindow takes the window out of the minimised state.
  ASSERT_TRUE(WaitUntil([&] { return x.windows->IsMinimised(client.window) == false; }));
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvChanging"), client.window);

  // Withdrawn by its client, the window leaves the list and is no candidate.
  XUnmapWindow(probe_, client.window);
  XSync(probe_, False);
  ASSERT_TRUE(WaitUntil([&] { return !Listed(client.window); }));
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvChanging"), 0u);
  XMapWindow(probe_, client.window);
  XSync(probe_, False);
  // Listed before it is mapped again; found once it is.
  EXPECT_TRUE(
      WaitUntil([&] { return FindProgramWindow(*x.windows, "SvChanging") == client.window; }));

  // Destroyed from the test's connection; the searches just after, without any wait, must already
  // miss it.
  XDestroyWindow(probe_, client.window);
  XSync(probe_, False);
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvChanging"), 0u);
  EXPECT_FALSE(x.windows->Describe(client.window));
  EXPECT_EQ(x.windows->FindByTitle("changing"), 0u);
}

TEST_F(X11Backends, ANewlyListedWindowIsFoundByTheNextSearch) {
  const Client first = StartClient("SvListed", "first");
  ASSERT_EQ(FindProgramWindow(*x.windows, "SvListed"), first.window);
  ASSERT_EQ(x.windows->FindByTitle("second"), 0u);
  // Made by the test's own connection, not by a test client, with a class and title nothing else
  // has.
  const Window second =
      XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 0, 0, 120, 80, 0, 0, 0);
  XClassHint hint{const_cast<char*>("listed"), const_cast<char*>("SvNewlyListed")};
  XSetClassHint(probe_, second, &hint);
  XStoreName(probe_, second, "second");
  XMapWindow(probe_, second);
  XSync(probe_, False);
  // The window manager lists it before it maps it.
  EXPECT_TRUE(WaitUntil([&] { return FindProgramWindow(*x.windows, "SvNewlyListed") == second; }));
  EXPECT_EQ(x.windows->FindByTitle("second"), second);
  // Destroyed so the window does not stay on the display for later tests.
  XDestroyWindow(probe_, second);
  XSync(probe_, False);
}

TEST_F(X11Backends, AmongManyWindowsTheTopmostOfTheClassIsFound) {
  // Windows of this test's own connection: unrelated ones with matching ones between them.
  std::vector<Window> matching;
  std::vector<Window> all;
  for (int i = 0; i < 40; ++i) {
    const Window window =
        XCreateSimpleWindow(probe_, DefaultRootWindow(probe_), 10 * i, 10 * i, 120, 80, 0, 0, 0);
    // Indices 5, 15, 25 and 35 get SvMany; every other window gets a class of its own.
    std::string className = i % 10 == 5 ? "SvMany" : "SvOther" + std::to_string(i);
    XClassHint hint{const_cast<char*>("many"), className.data()};
    XSetClassHint(probe_, window, &hint);
    XStoreName(probe_, window, ("many " + std::to_string(i)).c_str());
    XMapWindow(probe_, window);
    all.push_back(window);
    if (i % 10 == 5) matching.push_back(window);
  }
  XSync(probe_, False);
  ASSERT_TRUE(WaitUntil([&] {
    return std::all_of(all.begin(), all.end(), [&](Window w) { return Listed(w); });
  })) << "the window manager did not list every window";

  EXPECT_EQ(x.windows->FindByTitle("many 17"), all[17]);
  // Activated out of creation order, so a search that followed creation order would fail.
  for (Window target : {matching[1], matching[3], matching[0], matching[2]}) {
    ActivateWindow(*x.windows, target);
    EXPECT_TRUE(WaitUntil([&] { return FindProgramWindow(*x.windows, "SvMany") == target; }))
        << std::hex << target;
    // DescribeAll answers in the order asked, one entry per window: index 25 is a matching window
    // and 26 keeps its title.
    const auto described = x.windows->DescribeAll(std::vector<WindowId>(all.begin(), all.end()));
    ASSERT_EQ(described.size(), all.size());
    EXPECT_EQ(described[25]->className, "SvMany");
    EXPECT_EQ(described[26]->title, "many 26");
  }
  // Each window is destroyed so none stays for later tests.
  for (Window window : all) XDestroyWindow(probe_, window);
  XSync(probe_, False);
}

// Run on a display without a window manager.
class X11WithoutWindowManager : public X11Backends {
 protected:
  void SetUp() override {
    X11Backends::SetUp();
    // A fresh connection asks whether a window manager runs; the fixture's tests assume none does.
    ASSERT_FALSE(X11Connection::Open()->HasWindowManager()) << "a window manager runs";
  }
};

TEST_F(X11WithoutWindowManager, WindowsAreRaisedAndFocusedDirectly) {
  const Client first = StartClient("SvBare", "first");
  const Client second = StartClient("SvBare", "second");
  // first is focused twice, so it ends up topmost and focused.
  for (const Client* client : {&first, &second, &first}) {
    Focus(*client, /*managed=*/false);
    EXPECT_EQ(FindProgramWindow(*x.windows, "SvBare"), client->window);
    // Without a window manager the activated window must head the top-level list.
    EXPECT_EQ(x.windows->TopLevelWindows().front(), client->window);
    Window focus = None;
    int revert = 0;
    // The focus read straight from the server must be the client window.
    XGetInputFocus(probe_, &focus, &revert);
    EXPECT_EQ(focus, client->window);
    EXPECT_TRUE(x.windows->HasFocus(client->window));
  }
  SendKeyStroke(*x.input, 0x1150);
  Lines events;
  // The stroke goes to first, focused last; its log holds no other key events.
  WaitUntil([&] { return (events = KeyEvents(first, 0)).size() >= 4; });
  EXPECT_EQ(events, (Lines{"press Control_L", "press p", "release p", "release Control_L"}));
}

TEST_F(X11WithoutWindowManager, AWindowManagerThatStartsOrEndsLaterIsSeen) {
  const Client client = StartClient("SvLate", "late");
  Focus(client, /*managed=*/false);
  // A window system of its own on a fresh connection, which must notice the window manager's start
  // and end.
  const auto connection = X11Connection::Open();
  X11WindowSystem windows(connection);
  ASSERT_FALSE(connection->HasWindowManager());
  ASSERT_EQ(FindProgramWindow(windows, "SvLate"), client.window);

  // Ended politely it takes its property away; killed, it leaves it behind, stale.
  for (int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal);
    pid_t openbox = 0;
    std::string program = "openbox";
    std::string noSession = "--sm-disable";
    char* argv[] = {program.data(), noSession.data(), nullptr};
    // openbox is searched on PATH; --sm-disable keeps it from using a session manager.
    ASSERT_EQ(posix_spawnp(&openbox, argv[0], nullptr, nullptr, argv, environ), 0);
    EXPECT_TRUE(WaitUntil([&] { return connection->HasWindowManager(); }))
        << "the window manager's start was not seen";
    // The window is managed now: found through the window manager's list and activated by it.
    EXPECT_TRUE(WaitUntil([&] { return FindProgramWindow(windows, "SvLate") == client.window; }));
    ActivateWindow(windows, client.window);
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == client.window; }));

    kill(openbox, signal);
    // Reaped, so each round starts a new openbox process.
    waitpid(openbox, nullptr, 0);
    EXPECT_TRUE(WaitUntil([&] { return !connection->HasWindowManager(); }))
        << "the window manager's end was not seen";
    EXPECT_TRUE(WaitUntil([&] { return FindProgramWindow(windows, "SvLate") == client.window; }));
    // With the window manager gone again, the client is focused without it.
    Focus(client, /*managed=*/false);
    EXPECT_TRUE(windows.HasFocus(client.window));
  }
}

TEST_F(X11WithoutWindowManager, AnUnmappedWindowIsNoCandidate) {
  const Client client = StartClient("SvBare", "unmapped");
  XUnmapWindow(probe_, client.window);
  XSync(probe_, False);
  const auto facts = x.windows->Describe(client.window);
  ASSERT_TRUE(facts);
  // Unmapped and unmanaged, the window is described as not visible and not minimised, and is no
  // candidate.
  EXPECT_FALSE(facts->visible);
  EXPECT_EQ(x.windows->IsMinimised(client.window), false);
  EXPECT_EQ(FindProgramWindow(*x.windows, "SvBare"), 0u);
}

TEST(X11WithoutDisplay, ServicesAreInertAndTheFactorySaysWhy) {
  struct Case {
    const char* display;
    const char* reason;
  };
  // DISPLAY unset, then naming a display that does not answer; each reason must say which.
  const Case cases[] = {{nullptr, "DISPLAY is not set"}, {":9999", ":9999"}};
  for (const auto& c : cases) {
    // Restored at the end of each round.
    EnvironmentChange display("DISPLAY", c.display);
    X11Services x = OpenX11Services();
    ASSERT_FALSE(x.status.ok());
    EXPECT_NE(x.status.error().message.find(c.reason), std::string::npos)
        << x.status.error().message;
    // Every call below must return without effect or with an empty answer, as there is no
    // connection.
    SendKeyStroke(*x.input, 0x1150);
    x.input->SendMouseButton(MouseButtonEvent::LeftDown);
    x.input->SetCursorPosition({10, 10});
    // The position set above is not kept: it reads as 0,0.
    EXPECT_EQ(x.input->CursorPosition(), (Point{0, 0}));
    EXPECT_TRUE(x.windows->TopLevelWindows().empty());
    EXPECT_EQ(x.windows->FindByTitle(kAgentTitle), 0u);
    EXPECT_FALSE(x.windows->Describe(0x400001));
    EXPECT_FALSE(x.windows->IsMinimised(0x400001));
    x.windows->Activate(0x400001);
    EXPECT_FALSE(x.windows->HasFocus(0x400001));
    EXPECT_FALSE(x.windows->WaitForFocus(0x400001, std::chrono::minutes(1)));  // at once
    EXPECT_EQ(x.keyboard->KeyName(0x41), "");
    EXPECT_FALSE(x.keyboard->IsKeyDown(0x41));
  }
}

}  // namespace
}  // namespace sv
