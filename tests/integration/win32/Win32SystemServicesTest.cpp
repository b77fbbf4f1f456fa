// The single instance, the versions and the power signals on Wine.

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "Win32Power.h"
#include "Win32SingleInstance.h"
#include "Win32VersionInfo.h"

namespace sv {
namespace {

// The process id in the name keeps concurrent runs of these tests from sharing an instance name.
std::string UniqueName(const char* what) {
  return std::string("test-") + what + "-" + std::to_string(GetCurrentProcessId());
}

TEST(Win32SingleInstanceTest, OneHolderAnswersTheLaterStarts) {
  const std::string name = UniqueName("instance");
  auto holder = std::make_unique<Win32SingleInstance>();
  ASSERT_TRUE(holder->Claim(name));

  Win32SingleInstance later;
  ClaimResult claim = later.Claim(name);
  EXPECT_EQ(claim.outcome, ClaimResult::Outcome::kHeldElsewhere);
  EXPECT_EQ(claim.reason, "already running");
  // Until AnswerForwardRequests is called the holder has no listener, so asking it to come forward
  // fails.
  EXPECT_FALSE(later.AskHolderForward(name)) << "the holder does not answer yet";

  int cameForward = 0;
  holder->AnswerForwardRequests(name, [&] { ++cameForward; });
  claim = later.Claim(name);
  // Once the holder is answering, a later claim's reason also carries the holder's process id.
  EXPECT_EQ(claim.reason, "already running (pid " + std::to_string(GetCurrentProcessId()) + ")");
  EXPECT_TRUE(later.AskHolderForward(name));
  EXPECT_EQ(cameForward, 1);
  // Asking under a name that nobody holds fails.
  EXPECT_FALSE(later.AskHolderForward(UniqueName("nobody")));

  // The name goes with its holder.
  holder.reset();
  // Destroying the holder frees the name, so the later object can claim it. Because it is not
  // answering requests, asking forward then fails.
  EXPECT_TRUE(later.Claim(name));
  EXPECT_FALSE(later.AskHolderForward(name));
}

TEST(Win32VersionInfoTest, TellsTheSystemsAndTheShellsVersions) {
  Win32VersionInfo version;
  const auto os = version.OsVersion();
  ASSERT_TRUE(os);
  // The programs are built for Windows 7 (6.1) and later.
  EXPECT_GE(os->major * 100 + os->minor, 601);
  const auto shell = version.ShellMajorVersion();
  ASSERT_TRUE(shell);
  EXPECT_GE(*shell, 6);
}

// The power backend's hidden top-level windows on this thread.
std::vector<HWND> ThreadTopLevelWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM list) -> BOOL {
        // Only windows with neither owner nor parent, directly under the desktop, are kept. These
        // are the power backend's hidden windows created on this thread when it was constructed.
        if (GetParent(window) == nullptr && GetAncestor(window, GA_PARENT) == GetDesktopWindow()) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TEST(Win32PowerTest, SuspendAndResumeAreToldOnceEach) {
  Win32Power power;
  EXPECT_TRUE(power.EnableShutdownPrivilege());
  const std::vector<HWND> windows = ThreadTopLevelWindows();
  if (windows.empty()) GTEST_SKIP() << "no desktop (run inside scripts/with-test-services.sh)";

  std::vector<bool> told;
  power.WatchSleep([&](bool suspending) { told.push_back(suspending); });
  auto broadcast = [&](WPARAM event) {
    for (HWND window : windows) SendMessageW(window, WM_POWERBROADCAST, event, 0);
  };
  // Two suspends, two kinds of resume and a status change are broadcast. Only one true and one
  // false must come out, so repeats and the status change add nothing.
  for (WPARAM event : {PBT_APMSUSPEND, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND,
                       PBT_APMPOWERSTATUSCHANGE}) {
    broadcast(event);
  }
  EXPECT_EQ(told, (std::vector<bool>{true, false}));

  // An empty callback stops the notifications, and a later suspend is not recorded.
  power.WatchSleep({});
  broadcast(PBT_APMSUSPEND);
  EXPECT_EQ(told.size(), 2u);
}

}  // namespace
}  // namespace sv
