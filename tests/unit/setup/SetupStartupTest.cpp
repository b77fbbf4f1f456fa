/*
 * Tests StartSetupTool, which decides how a start of the setup tool proceeds. A first start claims
 * the "keyloom" instance and records the program files directory. A start that finds the instance
 * held, or finds a window with the tool's title, brings the running tool forward and ends. A
 * missing map file shows only one warning. A claim that cannot be made is explained and the tool
 * opens unguarded. The tool works on a user copy of the installed configuration, and a running
 * tool answers forward requests by coming to the front.
 */
#include "SetupFixture.h"
#include "SetupStartup.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

TEST_F(SetupFixture, AFirstStartClaimsTheInstanceAndFindsTheProgramFilesDirectory) {
  sim.files.programsDirectory = "/usr/local/bin";
  EXPECT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetup);
  // A trailing slash is added to the directory the platform reports.
  EXPECT_EQ(services.programFilesDir(), "/usr/local/bin/");
  // The claim stays held after StartSetupTool returns, so a later claim fails.
  EXPECT_FALSE(sim.instances.Claim("keyloom"));  // held by this start now
  EXPECT_TRUE(sim.messages.shown().empty());
}

TEST_F(SetupFixture, WithoutAProgramFilesDirectoryItStaysEmpty) {
  sim.files.programsDirectory = "";
  EXPECT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetup);
  // An empty directory gets no slash added.
  EXPECT_EQ(services.programFilesDir(), "");
}

TEST_F(SetupFixture, ASecondStartAsksTheRunningOneForwardAndEndsSilently) {
  sim.instances.HoldElsewhere("keyloom");
  EXPECT_EQ(StartSetupTool(services), SetupStart::AlreadyRunning);
  // Exactly one forward request is sent, and the second start shows nothing.
  EXPECT_EQ(sim.instances.forwardRequestsSent, 1);
  EXPECT_TRUE(sim.messages.shown().empty());
}

TEST_F(SetupFixture, AWindowWithTheApplicationTitleIsBroughtForwardInstead) {
  const WindowId box = sim.windows.Open({"keyloom", std::string(kSetupInstanceTitle)});
  sim.windows.At(box).minimised = true;
  sim.windows.Open({"xterm", "Terminal"});
  EXPECT_EQ(StartSetupTool(services), SetupStart::AlreadyRunning);
  // Only the tool's window is restored, and the terminal is left alone, even though it was opened
  // later.
  EXPECT_EQ(sim.windows.restored, std::vector<WindowId>{box});
  sim.windows.Settle();  // the window manager carries the activation out
  EXPECT_EQ(sim.windows.Active(), box);
  // Because the window was found first, the instance was never claimed and is still free.
  EXPECT_TRUE(sim.instances.Claim("keyloom"));  // this start claimed nothing
}

TEST_F(SetupFixture, WithoutTheMapFileOnlyTheWarningShows) {
  sim.files.Remove(paths.mapFile);
  EXPECT_EQ(StartSetupTool(services), SetupStart::MapFileMissing);
  ASSERT_EQ(sim.messages.shown().size(), 1u);
  EXPECT_EQ(sim.messages.shown()[0].caption, "Sonavista - Device Setup");
  // The text, including its trailing spaces, must match exactly, and no other message is shown.
  EXPECT_EQ(sim.messages.shown()[0].text, "Error !!!  Control Map file Not Found     ");
}

TEST_F(SetupFixture, WhenNoLockCanBeMadeTheUserIsToldWhyAndTheWindowStillComes) {
  const std::string reason =
      "cannot create the lock file /home/user/.cache/keyloom.lock: Read-only file system";
  sim.instances.FailClaims(reason);
  // The unguarded result still leads to the device setup window, as LoadOrFail shows below.
  EXPECT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetupUnguarded);
  ASSERT_EQ(sim.messages.shown().size(), 1u);
  EXPECT_EQ(sim.messages.shown()[0].caption, "Sonavista - Device Setup");
  EXPECT_EQ(sim.messages.shown()[0].text,
            "Cannot make sure that the setup tool runs only once: " + reason +
                "\nIt opens all the same; do not start a second copy while it runs.");
  // The same text that the user sees is written to the `reported` list.
  EXPECT_EQ(reported, std::vector<std::string>{sim.messages.shown()[0].text});  // standard error
  // With no claim to test, no running copy is asked forward.
  EXPECT_EQ(sim.instances.forwardRequestsSent, 0);
  LoadOrFail();
}

// The installation may not be changed, so the user works on a copy of it; when that copy cannot
// be made, the user is told so, and "Not Found" is kept for a map file that is missing.
TEST(SetupStartupUserCopy, ACopyThatCannotBeMadeIsReportedAsSuch) {
  // Each case starts from this installed, read-only directory, which holds a config.ini and a map
  // file.
  const std::string installed = "/opt/sonavista/config";
  struct Case {
    const char* name;
    std::function<void(SimFiles&)> arrange;
    SetupStart start;
    std::string says;
  };
  const Case cases[] = {
      {"a read-only home", [](SimFiles& f) { f.PutReadOnlyDirectory("/home/user/.config"); },
       SetupStart::NoUserCopy,
       "Cannot make your own copy of the configuration: cannot make directory "
       "/home/user/.config/sonavista: Permission denied\nThe installed configuration in "
       "/opt/sonavista/config may not be changed, so the setup tool has nowhere to save."},
      {"a read-only home and no installed map",
       [&](SimFiles& f) {
         // With the user copy impossible and the installed map gone, the missing map wins: the
         // result is MapFileMissing and the text is the map warning.
         f.PutReadOnlyDirectory("/home/user/.config");
         f.Remove(installed + "/mapping.txt");
       },
       SetupStart::MapFileMissing, std::string(kMapFileMissing)},
      {"a copy lacking its map while the disk is full",
       [](SimFiles& f) {
         // A user directory that already has config.ini still gets the map copied in, so the
         // failing write is that copy. The message then names the file and the error, with no
         // "cannot write" in front.
         f.PutFile("/home/user/.config/sonavista/config.ini", "ini");
         f.FailNextWrite("No space left on device");
       },
       SetupStart::NoUserCopy,
       "Cannot make your own copy of the configuration: /home/user/.config/sonavista/mapping.txt: "
       "No space left on device\nThe installed configuration in /opt/sonavista/config may not be "
       "changed, so the setup tool has nowhere to save."},
      {"a copy that can be made", [](SimFiles&) {}, SetupStart::ShowDeviceSetup, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case keeps read-only directories and failing writes from carrying
    // over.
    SimPlatform sim;
    sim.files.PutFile(installed + "/config.ini", "ini");
    sim.files.PutFile(installed + "/mapping.txt", kThreePlayers);
    // The directory is made read-only only after its files are put in place.
    sim.files.PutReadOnlyDirectory(installed);
    c.arrange(sim.files);
    FakeMessageView messageView;
    std::vector<std::string> reported;
    // ForUser chooses the directory in the user's home before any start, as the next check shows.
    SetupServices services(sim.platform, messageView, ConfigPaths::ForUser(sim.files),
                           [&](std::string_view text) { reported.emplace_back(text); });
    ASSERT_EQ(services.paths().directory, "/home/user/.config/sonavista");

    EXPECT_EQ(StartSetupTool(services), c.start);
    if (c.says.empty()) {
      EXPECT_TRUE(sim.messages.shown().empty());
      // On success the user copy's map file holds the installed map's content.
      EXPECT_EQ(sim.files.Content(services.paths().mapFile), kThreePlayers);
      continue;
    }
    ASSERT_EQ(sim.messages.shown().size(), 1u);
    EXPECT_EQ(sim.messages.shown()[0].text, c.says);
    // Each failure text also goes to `reported`; `back` checks the last one written.
    EXPECT_EQ(reported.back(), c.says);
  }
}

TEST_F(SetupFixture, TheRunningSetupToolComesForwardWhenASecondStartAsks) {
  ASSERT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetup);
  LoadOrFail();
  // From here on, a forward request for the instance makes the presenter come forward.
  sim.instances.AnswerForwardRequests(kSetupInstanceName, [this] { presenter.ComeForward(); });
  // A later window takes the focus, so the active window changes only if the request works.
  sim.windows.Open({"xterm", "Terminal"});
  EXPECT_TRUE(sim.instances.AskHolderForward(kSetupInstanceName));
  sim.windows.Settle();  // the window manager carries the activation out
  EXPECT_EQ(sim.windows.Active(), view.window);
}

}  // namespace
}  // namespace sv::testing
