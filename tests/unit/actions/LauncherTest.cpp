/*
 * Checks the launcher functions that find a program's top-level window by exact class, raise and
 * restore it, wait for the focus before a key stroke, and start the program when no window is
 * there, all against a simulated platform. The fixture makes every simulated process start write
 * into the same log as LoggedControls, so a test can read the order of timer, link and start calls
 * from one list. Starting a program also tells the simulated window list, which lets a window
 * registered with OpensWhenStarted appear during the start. The tests call Settle before reading
 * Active, and FocusForKeyStroke spends simulated time waiting for the activation.
 */
#include <gtest/gtest.h>

#include "Launcher.h"
#include "SimPlatform.h"

namespace sv {
namespace {

using Log = std::vector<std::string>;

// The agent's timer and link, logging each call into the log that also records process starts.
class LoggedControls final : public AgentControls {
 public:
  explicit LoggedControls(Log& log) : log_(log) {}
  void StartTimer() override {
    log_.push_back("timer start");
    timerRunning = true;
  }
  void StopTimer() override {
    log_.push_back("timer stop");
    timerRunning = false;
  }
  bool ConnectReceiver() override {
    log_.push_back("connect");
    linkOpen = true;
    return true;
  }
  void PauseReceiver(std::string_view activity) override {
    log_.push_back("pause " + std::string(activity));
    linkOpen = false;
  }

  // Both start true, as for an agent that is running, so a test can see that they are back to true
  // after the launcher stopped them and the start failed.
  bool timerRunning = true;
  bool linkOpen = true;

 private:
  Log& log_;
};

// The title defaults to a non-empty one because an untitled window is passed over by
// FindProgramWindow.
SimWindow Program(std::string className, std::string title = "Player") {
  return SimWindow{.className = std::move(className), .title = std::move(title)};
}

class LauncherTest : public ::testing::Test {
 protected:
  LauncherTest() {
    // Logging here, inside the start, puts "start <path>" between the pause and the connect in the
    // shared log; ProgramStarted lets windows registered for this path open at this moment.
    sim.processes.onStart = [this](const std::string& path) {
      log.push_back("start " + path);
      sim.windows.ProgramStarted(path);
    };
  }

  SimPlatform sim;
  // A reference into sim, declared after it so that it binds to a constructed member; controls
  // likewise comes after log, which it holds by reference.
  SimWindows& windows = sim.windows;
  Log log;
  LoggedControls controls{log};
};

// Later-opened windows lie above earlier ones, so the second vlc window is found first; activating
// the lower one and settling raises it above the other.
TEST_F(LauncherTest, FindProgramWindowTakesTheTopmostOfTheClass) {
  const WindowId lower = windows.Open(Program("vlc"));
  windows.Open(Program("mpv"));
  const WindowId upper = windows.Open(Program("vlc"));
  EXPECT_EQ(FindProgramWindow(windows, "vlc"), upper);
  windows.Activate(lower);
  windows.Settle();
  EXPECT_EQ(FindProgramWindow(windows, "vlc"), lower);
}

TEST_F(LauncherTest, FindProgramWindowPassesOverWindowsThatAreNoCandidates) {
  struct Case {
    const char* name;
    void (*spoil)(SimWindow&);
  };
  const Case cases[] = {
      {"hidden", [](SimWindow& w) { w.visible = false; }},
      {"disabled", [](SimWindow& w) { w.enabled = false; }},
      {"transient", [](SimWindow& w) { w.hasParent = true; }},
      {"untitled", [](SimWindow& w) { w.title.clear(); }},
  };
  // Each case uses a fresh window list: the spoiled window is opened last, so it is topmost and
  // would win were it a candidate; once the candidate is closed only the spoiled one is left and 0
  // comes back.
  for (const auto& c : cases) {
    SimWindows desk;
    const WindowId candidate = desk.Open(Program("vlc"));
    const WindowId spoiled = desk.Open(Program("vlc"));
    c.spoil(desk.At(spoiled));
    EXPECT_EQ(FindProgramWindow(desk, "vlc"), candidate) << c.name;
    desk.Close(candidate);
    EXPECT_EQ(FindProgramWindow(desk, "vlc"), 0u) << c.name;
  }
}

TEST_F(LauncherTest, FindProgramWindowComparesClassesExactly) {
  const WindowId window = windows.Open(Program("Totem"));
  EXPECT_EQ(FindProgramWindow(windows, "totem"), 0u);
  EXPECT_EQ(FindProgramWindow(windows, "TOTEM"), 0u);
  EXPECT_EQ(FindProgramWindow(windows, "Tote"), 0u);
  EXPECT_EQ(FindProgramWindow(windows, "Totem "), 0u);
  // The wanted name counts only up to its first NUL, so "Totem\0x" matches while the lower-case,
  // prefix and trailing-space forms do not.
  EXPECT_EQ(FindProgramWindow(windows, std::string_view("Totem\0x", 7)), window);
  EXPECT_EQ(FindProgramWindow(windows, ""), 0u);

  // Classes are read into a buffer of 255 characters: a longer one never matches in full.
  const std::string longClass(300, 'c');
  windows.Open(Program(longClass));
  EXPECT_EQ(FindProgramWindow(windows, longClass), 0u);
  // The class is read as at most 254 characters, so its 254-character prefix matches while the
  // full 300-character name does not.
  EXPECT_NE(FindProgramWindow(windows, longClass.substr(0, 254)), 0u);
}

TEST_F(LauncherTest, ActivateWindowRestoresOnlyAMinimisedWindow) {
  const WindowId minimised = windows.Open(Program("a"));
  windows.At(minimised).minimised = true;
  const WindowId normal = windows.Open(Program("b"));
  const WindowId unreadable = windows.Open(Program("c"));
  windows.At(unreadable).minimised = true;
  windows.At(unreadable).placementReadable = false;

  // Restoring shows at once, before any Settle, whereas the activation needs Settle before Active
  // reports it.
  ActivateWindow(windows, minimised);
  EXPECT_FALSE(windows.At(minimised).minimised);
  windows.Settle();
  EXPECT_EQ(windows.Active(), minimised);
  ActivateWindow(windows, normal);
  // A window whose placement cannot be read is activated but not restored, and id 0 is neither;
  // the window activated last ends up on top after Settle.
  ActivateWindow(windows, unreadable);
  ActivateWindow(windows, 0);
  windows.Settle();
  EXPECT_EQ(windows.restored, std::vector<WindowId>{minimised});
  EXPECT_EQ(windows.activated, (std::vector<WindowId>{minimised, normal, unreadable}));
  EXPECT_EQ(windows.TopLevelWindows().front(), unreadable);
}

TEST_F(LauncherTest, FocusForKeyStrokeWaitsUntilTheWindowManagerHasMovedTheFocus) {
  const WindowId player = windows.Open(Program("player"));
  const WindowId other = windows.Open(Program("editor"));
  windows.Activate(other);
  windows.Settle();
  windows.activated.clear();

  const auto asked = windows.Now();
  // The player is asked for while the editor is active; the call answers true after exactly the
  // simulated activation delay, with a single activation request.
  EXPECT_TRUE(FocusForKeyStroke(windows, player));
  EXPECT_EQ(windows.Active(), player);
  EXPECT_EQ(windows.Now() - asked, windows.activationDelay);  // no longer than it took
  EXPECT_EQ(windows.activated, std::vector<WindowId>{player});
}

TEST_F(LauncherTest, FocusForKeyStrokeLeavesAFocusedWindowAlone) {
  const WindowId player = windows.Open(Program("player"));
  windows.Activate(player);
  windows.Settle();
  windows.activated.clear();
  const auto before = windows.Now();
  // When the window already has the focus, no activation is requested and no simulated time
  // passes.
  EXPECT_TRUE(FocusForKeyStroke(windows, player));
  EXPECT_TRUE(windows.activated.empty());
  EXPECT_EQ(windows.Now(), before);
}

TEST_F(LauncherTest, FocusForKeyStrokeGivesUpAfterTheLimitWhenTheFocusNeverComes) {
  const WindowId shy = windows.Open(Program("player"));
  windows.At(shy).takesFocus = false;
  windows.At(shy).minimised = true;
  const WindowId other = windows.Open(Program("editor"));
  windows.Activate(other);
  windows.Settle();

  const auto asked = windows.Now();
  // The window is restored and raised but never takes the focus, so the wait runs the whole
  // kFocusWait and the call answers false while the editor keeps the focus; id 0 also answers
  // false.
  EXPECT_FALSE(FocusForKeyStroke(windows, shy));
  EXPECT_EQ(windows.Now() - asked, kFocusWait);
  EXPECT_EQ(windows.restored, std::vector<WindowId>{shy});
  EXPECT_EQ(windows.Active(), other);
  EXPECT_EQ(windows.TopLevelWindows().front(), shy);  // raised all the same
  EXPECT_FALSE(FocusForKeyStroke(windows, 0));
}

TEST_F(LauncherTest, BringForwardOrStartStartsOnceThenBringsTheWindowForward) {
  windows.Open(Program("Player"));  // same class but for the letter case

  // The open "Player" window does not match the wanted class "player", so the program is started:
  // the timer stops and the link pauses before the start, then the link reconnects and the timer
  // restarts; no window exists yet, so window is 0.
  LaunchOutcome first =
      BringForwardOrStart(windows, sim.processes, controls, "/usr/bin/Player", "player");
  EXPECT_TRUE(first.start.ok());
  EXPECT_EQ(first.window, 0u);
  EXPECT_EQ(log, (Log{"timer stop", "pause while starting /usr/bin/Player", "start /usr/bin/Player",
                      "connect", "timer start"}));

  // The program's window shows up later, and the user minimises it.
  const WindowId window = windows.Open(Program("player"));
  windows.At(window).minimised = true;
  windows.Open(Program("Other"));
  log.clear();

  // Now a "player" window exists, so no second start happens: the minimised window is returned,
  // restored and activated, and the log shows only the reconnect and the timer start.
  LaunchOutcome second =
      BringForwardOrStart(windows, sim.processes, controls, "/usr/bin/Player", "player");
  EXPECT_TRUE(second.start.ok());
  EXPECT_EQ(second.window, window);
  EXPECT_EQ(log, (Log{"connect", "timer start"}));
  EXPECT_EQ(sim.processes.starts.size(), 1u);
  windows.Settle();
  EXPECT_EQ(windows.Active(), window);
  EXPECT_FALSE(windows.At(window).minimised);
}

TEST_F(LauncherTest, AWindowThatAppearsDuringTheStartIsReturnedButNotActivated) {
  // OpensWhenStarted makes the window open inside the start call, so the launcher finds it
  // afterwards and returns it with started set, yet requests no activation.
  windows.OpensWhenStarted("/opt/mp/Media Player", Program("mp"));
  LaunchOutcome outcome =
      BringForwardOrStart(windows, sim.processes, controls, "/opt/mp/Media Player", "mp");
  EXPECT_NE(outcome.window, 0u);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(sim.processes.starts, Log{"/opt/mp/Media Player"});
  EXPECT_TRUE(windows.activated.empty());
}

TEST_F(LauncherTest, AFailedStartIsReportedWithTheTimerAndLinkRunningAgain) {
  sim.processes.failure = "Exec format error";
  // The start failure comes back wrapped as "cannot start <path>: <reason>", with the timer and
  // link both running again and the timer restart as the last logged call.
  LaunchOutcome outcome =
      BringForwardOrStart(windows, sim.processes, controls, "/home/u/notes.txt", "mp");
  ASSERT_FALSE(outcome.start.ok());
  EXPECT_EQ(outcome.start.error().message, "cannot start /home/u/notes.txt: Exec format error");
  EXPECT_EQ(outcome.window, 0u);
  EXPECT_TRUE(controls.timerRunning);
  EXPECT_TRUE(controls.linkOpen);
  EXPECT_EQ(log.back(), "timer start");
}

TEST_F(LauncherTest, OpenSetupStartsTheSetupToolBesideTheAgent) {
  sim.files.PutFile("/opt/sonavista/keyloom", "");
  int broughtForward = 0;
  // With the first field of ActiveAgentWindow true, the setup tool is started in the same stop,
  // pause, start, connect, restart order as a program, and the callback is not called.
  ActiveAgentWindow tray{true, [&] { ++broughtForward; }};
  auto opened = OpenSetup(sim.files, sim.processes, controls, tray);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(*opened, SetupOpening::Started);
  EXPECT_EQ(log, (Log{"timer stop", "pause while starting /opt/sonavista/keyloom",
                      "start /opt/sonavista/keyloom", "connect", "timer start"}));
  EXPECT_EQ(broughtForward, 0);
}

TEST_F(LauncherTest, OpenSetupWithADialogOpenBringsTheDialogForwardInstead) {
  sim.files.PutFile("/opt/sonavista/keyloom", "");
  int broughtForward = 0;
  // With the first field false, OpenSetup calls the callback once and starts nothing, touching
  // neither timer nor link.
  ActiveAgentWindow shutDown{false, [&] { ++broughtForward; }};
  auto opened = OpenSetup(sim.files, sim.processes, controls, shutDown);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  EXPECT_EQ(*opened, SetupOpening::DialogBroughtForward);
  EXPECT_EQ(broughtForward, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(LauncherTest, OpenSetupWithoutTheSetupToolDoesNothingAndSaysWhy) {
  // The file exists only under another spelling, so the lookup fails before any timer or link call
  // and the message takes the same "cannot start" form with "no such file".
  sim.files.PutFile("/opt/sonavista/Keyloom", "");  // letter case counts
  auto opened = OpenSetup(sim.files, sim.processes, controls, {});
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "cannot start /opt/sonavista/keyloom: no such file");
  EXPECT_TRUE(log.empty());
}

TEST_F(LauncherTest, OpenSetupReportsAFailedStartWithTheTimerAndLinkRunningAgain) {
  sim.files.PutFile("/opt/sonavista/keyloom", "");
  sim.processes.failure = "Permission denied";
  // The file exists but its start fails; as with a program, timer and link end up running again.
  auto opened = OpenSetup(sim.files, sim.processes, controls, {});
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message, "cannot start /opt/sonavista/keyloom: Permission denied");
  EXPECT_TRUE(controls.timerRunning);
  EXPECT_TRUE(controls.linkOpen);
}

}  // namespace
}  // namespace sv
