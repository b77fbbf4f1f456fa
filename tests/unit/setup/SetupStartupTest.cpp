#include "SetupFixture.h"
#include "SetupStartup.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

TEST_F(SetupFixture, AFirstStartClaimsTheInstanceAndFindsTheProgramFilesDirectory) {
  sim.files.programsDirectory = "/usr/local/bin";
  EXPECT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetup);
  EXPECT_EQ(services.programFilesDir(), "/usr/local/bin/");
  EXPECT_FALSE(sim.instances.Claim("keyloom"));  // held by this start now
  EXPECT_TRUE(sim.messages.shown().empty());
}

TEST_F(SetupFixture, WithoutAProgramFilesDirectoryItStaysEmpty) {
  sim.files.programsDirectory = "";
  EXPECT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetup);
  EXPECT_EQ(services.programFilesDir(), "");
}

TEST_F(SetupFixture, ASecondStartAsksTheRunningOneForwardAndEndsSilently) {
  sim.instances.HoldElsewhere("keyloom");
  EXPECT_EQ(StartSetupTool(services), SetupStart::AlreadyRunning);
  EXPECT_EQ(sim.instances.forwardRequestsSent, 1);
  EXPECT_TRUE(sim.messages.shown().empty());
}

TEST_F(SetupFixture, AWindowWithTheApplicationTitleIsBroughtForwardInstead) {
  const WindowId box = sim.windows.Open({"keyloom", std::string(kSetupInstanceTitle)});
  sim.windows.At(box).minimised = true;
  sim.windows.Open({"xterm", "Terminal"});
  EXPECT_EQ(StartSetupTool(services), SetupStart::AlreadyRunning);
  EXPECT_EQ(sim.windows.restored, std::vector<WindowId>{box});
  sim.windows.Settle();  // the window manager carries the activation out
  EXPECT_EQ(sim.windows.Active(), box);
  EXPECT_TRUE(sim.instances.Claim("keyloom"));  // this start claimed nothing
}

TEST_F(SetupFixture, WithoutTheMapFileOnlyTheWarningShows) {
  sim.files.Remove(paths.mapFile);
  EXPECT_EQ(StartSetupTool(services), SetupStart::MapFileMissing);
  ASSERT_EQ(sim.messages.shown().size(), 1u);
  EXPECT_EQ(sim.messages.shown()[0].caption, "Sonavista - Device Setup");
  EXPECT_EQ(sim.messages.shown()[0].text, "Error !!!  Control Map file Not Found     ");
}

TEST_F(SetupFixture, TheRunningSetupToolComesForwardWhenASecondStartAsks) {
  ASSERT_EQ(StartSetupTool(services), SetupStart::ShowDeviceSetup);
  LoadOrFail();
  sim.instances.AnswerForwardRequests(kSetupInstanceName, [this] { presenter.ComeForward(); });
  sim.windows.Open({"xterm", "Terminal"});
  EXPECT_TRUE(sim.instances.AskHolderForward(kSetupInstanceName));
  sim.windows.Settle();  // the window manager carries the activation out
  EXPECT_EQ(sim.windows.Active(), view.window);
}

}  // namespace
}  // namespace sv::testing
