// The shut-down confirmation's Ok asks the system to shut down for real: Wine then ends every
// windowed program of the prefix, so this runs on its own and last (scripts/test-windows.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "ChildProcess.h"
#include "DesktopInput.h"
#include "Installation.h"
#include "VirtualReceiverPipe.h"
#include "Win32ShutDownWindow.h"

namespace sv::e2e {
namespace {

TEST(ShutDownWin32E2E, ThePowerKeysConfirmationOkShutsTheSessionDown) {
  Installation install;
  const std::string name = "sv-e2e-shutdown-" + std::to_string(GetCurrentProcessId());
  const std::string pipe = VirtualReceiverPipePath(name);
  ChildProcess remote;
  ASSERT_TRUE(
      remote.Start(install.Executable("sonavista-remote"), {"--socket", name, "--script", "-"}));
  ASSERT_TRUE(remote.Next([&](const std::string& line) { return line == "listening on " + pipe; }))
      << remote.Transcript();
  ChildProcess agent;
  ASSERT_TRUE(
      agent.Start(install.Executable("sonavista"), {"--virtual-receiver", name, "--verbose"}));
  ASSERT_TRUE(agent.Next([&](const std::string& line) {
    return line == "receiver connected: " + pipe;
  })) << agent.Transcript();
  // A windowed program of the user's, which the shut-down ends as well.
  ChildProcess user;
  ASSERT_TRUE(user.Start(Installation::TestWindowProgram(),
                         {"svuser", "User's window", install.Directory() + "\\user.log"}));
  ASSERT_TRUE(WaitUntil([] { return FindWindowW(L"svuser", nullptr) != nullptr; }));

  remote.Write("raw 00\npress power\n");
  ASSERT_TRUE(agent.Next([](const std::string& line) {
    return line.rfind("power key (", 0) == 0 && line.ends_with("): shut-down confirmation");
  })) << agent.Transcript();
  HWND confirmation = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    return (confirmation = WindowWithControl(agent.Id(), Win32ShutDownWindow::kCmdShutDown));
  })) << "no confirmation";
  ClickCentre(GetDlgItem(confirmation, Win32ShutDownWindow::kCmdShutDown));

  EXPECT_TRUE(agent.AwaitEnd(std::chrono::seconds(10))) << "the agent outlived the shut-down";
  EXPECT_TRUE(user.AwaitEnd(std::chrono::seconds(10)))
      << "the user's window outlived the shut-down";
  const auto said = agent.Lines();
  for (const auto& line : said) {
    EXPECT_EQ(line.rfind("sonavista: cannot shut down", 0), std::string::npos) << line;
  }
  if (HasFailure()) std::cerr << "agent said:\n" << agent.Transcript();
}

}  // namespace
}  // namespace sv::e2e
