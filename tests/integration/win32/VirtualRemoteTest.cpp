/*
 * Runs the remote program as a child process and checks it from the bus side. It announces its
 * pipe, serves a receiver that probes with the expected ids, plays the script of presses fed on
 * its standard input, then hangs up and exits 0. A second remote on a pipe already served must
 * refuse with exit status 1.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "MessageLoop.h"
#include "RemoteProcess.h"
#include "UniqueHandle.h"
#include "VirtualReceiverPipe.h"
#include "WideText.h"

namespace sv {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

// No value comes back when both the 2000 ms read and the loop's bound pass without an answer, and
// that ends the caller's loop just as a failure would.
std::optional<HidReadOutcome> ReadOne(HidDevice& device, Bytes& report) {
  std::optional<HidReadOutcome> outcome;
  device.BeginRead(report, milliseconds(2000), [&](HidReadOutcome got) { outcome = got; });
  test::RunLoopUntil([&] { return outcome.has_value(); });
  return outcome;
}

TEST(VirtualRemoteTest, ServesItsPressesInOrderThroughThePipeAndHangsUpAtTheEnd) {
  const std::string name = test::UniqueName("sv-remote");
  // "--script -" makes it read its script from standard input, which Tell writes later.
  test::RemoteProcess remote("--socket " + name + " --rate 20 --script -");
  ASSERT_TRUE(remote.started());
  const std::string pipe = VirtualReceiverPipePath(name);
  // Reading this line waits until the remote is listening, so the bus can find the pipe.
  ASSERT_EQ(remote.Line(), "listening on " + pipe);

  auto bus = MakeVirtualReceiverPipeBus(pipe);
  ASSERT_EQ(bus->InterfacePaths(), std::vector<std::string>{pipe});
  auto probed = bus->ProbeAttributes(pipe);
  ASSERT_TRUE(probed) << probed.error().message;
  EXPECT_EQ(probed->vendorId, 0x0AD1);
  EXPECT_EQ(probed->productId, 0x17F2);
  auto device = bus->Open(pipe);
  ASSERT_TRUE(device) << device.error().message;
  ASSERT_EQ((*device)->InputReportLength(), 4u);
  // Only now, with the device's connection served: the probe's has gone by.
  remote.Tell("press btn1\npress app2\nquit\n");

  // Idle reports until the presses, each once and in order; the end of the script hangs up.
  std::vector<Bytes> presses;
  Bytes report(4);
  std::optional<HidReadOutcome> outcome;
  // At most 1000 reads; the first outcome other than Report ends the loop, and it is checked below
  // to be Failed.
  for (int reads = 0; reads < 1000; ++reads) {
    outcome = ReadOne(**device, report);
    if (outcome != HidReadOutcome::Report) break;
    if (report != Bytes(4, 0)) presses.push_back(report);
  }
  EXPECT_EQ(outcome, HidReadOutcome::Failed);
  EXPECT_EQ(presses, (std::vector<Bytes>{{0, 0x20, 0, 0}, {0, 0x11, 0, 0}}));
  EXPECT_EQ(remote.ExitCode(), 0u);
}

TEST(VirtualRemoteTest, ASecondRemoteOnTheSamePipeIsRefused) {
  const std::string name = test::UniqueName("sv-remote");
  test::RemoteProcess first("--socket " + name);
  ASSERT_TRUE(first.started());
  ASSERT_EQ(first.Line(), "listening on " + VirtualReceiverPipePath(name));

  // Started while the first remote still serves the same name.
  test::RemoteProcess second("--socket " + name);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Line(), "sonavista-remote: cannot serve " + VirtualReceiverPipePath(name) +
                               ": another receiver serves it");
  EXPECT_EQ(second.ExitCode(), 1u);
}

}  // namespace
}  // namespace sv
