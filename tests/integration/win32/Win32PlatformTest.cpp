/*
 * Checks which services each Win32 platform bundle fills in, and that the agent's HID service,
 * once given a receiver name, carries a scripted virtual remote's presses through as button codes.
 * The second test starts a helper remote process and waits for it to announce its pipe. It then
 * builds the platform with the same name, connects a receiver link, and reads codes by running the
 * message loop until each read's callback fires.
 */
#include <gtest/gtest.h>

#include "ButtonCode.h"
#include "MessageLoop.h"
#include "ReceiverLink.h"
#include "RemoteProcess.h"
#include "VirtualReceiverPipe.h"
#include "Win32Platform.h"

namespace sv {
namespace {

TEST(Win32PlatformTest, TheAgentGetsEveryServiceAndTheSetupToolItsOwn) {
  const Platform agent = MakeWin32Platform({});
  // The agent bundle has every service set, while the setup tool leaves the device, input, sound,
  // media, power, timer and pause services empty.
  EXPECT_TRUE(agent.files && agent.version && agent.keyboard && agent.hid && agent.input &&
              agent.windows && agent.mixer && agent.mediaPlayers && agent.processes &&
              agent.power && agent.desktop && agent.timer && agent.pause && agent.messages &&
              agent.instances);
  EXPECT_EQ(agent.hid->Place(), "") << "the machine's own HID devices";

  const Platform setup = MakeWin32SetupToolPlatform();
  EXPECT_TRUE(setup.files && setup.version && setup.windows && setup.keyboard && setup.processes &&
              setup.desktop && setup.messages && setup.instances);
  EXPECT_FALSE(setup.hid || setup.input || setup.mixer || setup.mediaPlayers || setup.power ||
               setup.timer || setup.pause);
}

// The agent's receiver link on the platform's bus for the virtual remote: its presses arrive as
// button codes, through the message loop.
TEST(Win32PlatformTest, TheReceiverLinkReadsTheVirtualRemotesPresses) {
  const std::string name = test::UniqueName("sv-platform");
  test::RemoteProcess remote("--socket " + name + " --rate 20 --script -");
  ASSERT_TRUE(remote.started());
  ASSERT_EQ(remote.Line(), "listening on " + VirtualReceiverPipePath(name));

  // Passing the name points the HID service at the remote's pipe instead of the machine's devices,
  // so its place must equal the announced path.
  const Platform platform = MakeWin32Platform({name});
  EXPECT_EQ(platform.hid->Place(), VirtualReceiverPipePath(name));
  ReceiverLink link(*platform.hid, [] {});
  link.Configure(std::chrono::milliseconds(1000), 0);
  ASSERT_TRUE(link.ConnectReceiver());
  remote.Tell("press btn1\npress app2\nquit\n");

  std::vector<std::uint32_t> codes;
  // A read can complete with code 0, which is skipped rather than counted. The loop therefore runs
  // until two real presses are collected or the link drops.
  while (link.IsReceiverConnected() && codes.size() < 2) {
    std::optional<std::uint32_t> code;
    link.ReadButtonCode(0, [&](std::uint32_t got) { code = got; });
    ASSERT_TRUE(test::RunLoopUntil([&] { return code.has_value(); }));
    if (*code != 0) codes.push_back(*code);
  }
  EXPECT_EQ(codes, (std::vector<std::uint32_t>{ButtonCode(kProgramButton, 0),
                                               ButtonCode(kApplicationKey, 1)}));
}

}  // namespace
}  // namespace sv
