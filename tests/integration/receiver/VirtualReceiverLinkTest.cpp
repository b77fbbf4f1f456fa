// The receiver link on the virtual bus, against a real sonavista-remote.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LongTests.h"
#include "ReceiverLink.h"
#include "RemoteProcess.h"
#include "VirtualReceiverBus.h"

namespace sv {
namespace {

using namespace std::chrono_literals;
using testing::OpenDescriptors;
using testing::RemoteProcess;
using testing::TemporaryDirectory;

// Reads wait through the event loop.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "receiver_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// A tick's receiver step as the agent runs it, with the dispatcher's previous code, which the
// link clears when it closes.
class VirtualReceiverLinkTest : public ::testing::Test {
 protected:
  VirtualReceiverLinkTest()
      : socketPath(directory.Path() + "/receiver"),
        bus(MakeVirtualReceiverBus(socketPath)),
        link(
            *bus,
            [this] {
              previousCode = 0;
              ++closedCount;
            },
            [this](bool connected) { linkUp = connected; }) {
    App();
    link.Configure(200ms, 2);
  }

  std::uint32_t Tick() {
    if (!link.IsReceiverConnected()) {
      link.ConnectReceiver();
      return 0;
    }
    std::optional<std::uint32_t> code;
    QEventLoop loop;
    link.ReadButtonCode(previousCode, [&](std::uint32_t read) {
      code = read;
      loop.quit();
    });
    // The read time-out ends every read; this only bounds a read that was never answered.
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    if (!code) loop.exec();
    EXPECT_TRUE(code.has_value()) << "the read was not answered";
    previousCode = code.value_or(0);
    return previousCode;
  }

  // Ticks until a code other than 0 comes, at most `ticks` times; 0 when none came.
  std::uint32_t TickUntilButton(int ticks = 40) {
    for (int i = 0; i < ticks; ++i) {
      if (std::uint32_t code = Tick()) return code;
    }
    return 0;
  }

  // Ticks while the link stays up, at most `ticks` times; the code of each tick.
  std::vector<std::uint32_t> TickUntilClosed(int ticks = 5) {
    std::vector<std::uint32_t> codes;
    for (int i = 0; i < ticks && link.IsReceiverConnected(); ++i) codes.push_back(Tick());
    return codes;
  }

  TemporaryDirectory directory;
  std::string socketPath;
  std::unique_ptr<HidBus> bus;
  bool linkUp = false;  // as the link last said
  std::uint32_t previousCode = 0;
  int closedCount = 0;
  ReceiverLink link;
};

TEST_F(VirtualReceiverLinkTest, DecodesEveryKindOfButtonThatTheRemoteSends) {
  RemoteProcess remote(socketPath);
  ASSERT_TRUE(remote.Ready());
  ASSERT_TRUE(link.ConnectReceiver());
  EXPECT_EQ(link.ReceiverVersionText(), "1.05");

  remote.Run("press app3");
  remote.Run("press btn5");
  remote.Run("press voldown");
  remote.Run("move 3 -1");
  remote.Run("drag left 5 0");
  remote.Run("press right");
  remote.Run("raw 00 10 55 66");
  remote.Run("press power");
  const std::uint32_t expected[] = {0x01000002, 0x02000004, 0x03000001, 0x04830100,
                                    0x04850003, 0x04000004, 0x01000000, 0x05000000};
  for (std::uint32_t code : expected) EXPECT_EQ(TickUntilButton(), code);
  EXPECT_EQ(link.Report().size(), 4u);
  EXPECT_TRUE(link.IsReceiverConnected());
  EXPECT_EQ(closedCount, 0);
}

TEST_F(VirtualReceiverLinkTest, HeldButtonsRepeatAndAaReportsRepeatWithinTheAllowance) {
  RemoteProcess remote(socketPath);
  ASSERT_TRUE(link.ConnectReceiver());
  remote.Run("hold btn4 300");  // the button's report, then five repeat reports
  remote.Run("press btn2");
  remote.Run("aa 3");
  ASSERT_EQ(TickUntilButton(), 0x02000003u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Tick(), 0x02000003u) << "repeat " << i;
  EXPECT_EQ(Tick(), 0x02000001u);
  EXPECT_EQ(Tick(), 0x02000001u);  // AA, allowance 2 → 1
  EXPECT_EQ(Tick(), 0x02000001u);  // AA, allowance 1 → 0
  EXPECT_EQ(Tick(), 0u);           // AA beyond the allowance
  EXPECT_EQ(link.AaAllowance(), 0);
  remote.Run("repeat 2");
  for (int i = 0; i < 20 && link.IsReceiverConnected(); ++i) Tick();
  EXPECT_EQ(previousCode, 0u);  // repeats of nothing stay nothing
}

TEST_F(VirtualReceiverLinkTest, UnplugClosesTheLinkAndTheNextTickAfterThePlugReconnects) {
  RemoteProcess remote(socketPath);
  ASSERT_TRUE(link.ConnectReceiver());
  remote.Run("press volup");
  ASSERT_EQ(TickUntilButton(), 0x03000000u);

  remote.Run("unplug");
  ASSERT_TRUE(remote.WaitForLine("unplugged"));
  std::vector<std::uint32_t> codes = TickUntilClosed();
  ASSERT_FALSE(link.IsReceiverConnected());
  EXPECT_EQ(codes.back(), 0u);
  EXPECT_EQ(previousCode, 0u);
  EXPECT_EQ(closedCount, 1);
  EXPECT_FALSE(linkUp);
  EXPECT_EQ(link.ReceiverVersionText(), "");

  for (int i = 0; i < 3; ++i) EXPECT_FALSE(link.ConnectReceiver());
  remote.Run("plug");
  ASSERT_TRUE(remote.WaitForLine("plugged"));
  Tick();
  EXPECT_TRUE(link.IsReceiverConnected());
  EXPECT_TRUE(linkUp);
  remote.Run("repeat 1");
  remote.Run("press mute");
  EXPECT_EQ(TickUntilButton(), 0x03000002u);  // the repeat before it gave nothing
}

TEST_F(VirtualReceiverLinkTest, ASilentReceiverIsTakenForUnplugged) {
  RemoteProcess remote(socketPath, {"--rate", "1000"});
  ASSERT_TRUE(link.ConnectReceiver());
  link.Configure(100ms, 2);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::uint32_t> codes = TickUntilClosed(3);
  EXPECT_EQ(codes, std::vector<std::uint32_t>{0});
  EXPECT_FALSE(link.IsReceiverConnected());
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
  EXPECT_EQ(closedCount, 1);
}

TEST_F(VirtualReceiverLinkTest, AnEndedRemoteClosesTheLinkAndRemovesItsSocket) {
  RemoteProcess remote(socketPath);
  ASSERT_TRUE(link.ConnectReceiver());
  EXPECT_EQ(remote.Stop(), 0);
  struct stat info {};
  EXPECT_NE(stat(socketPath.c_str(), &info), 0);
  TickUntilClosed();
  EXPECT_FALSE(link.IsReceiverConnected());
  EXPECT_FALSE(link.ConnectReceiver());
}

TEST_F(VirtualReceiverLinkTest, OnlyTheReceiversIdentifiersWithUsableReportLengthsConnect) {
  struct Case {
    std::vector<std::string> options;
    bool connects;
  };
  const Case cases[] = {
      {{"--product", "0x17F3"}, false},
      {{"--vendor", "0x0AD2"}, false},
      {{"--release", "0x0209", "--report-length", "8"}, true},
      {{"--report-length", "1"}, false},  // room for no key byte
      {{"--report-length", "65"}, false},
      {{"--release", "0x0209", "--report-length", "64"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    RemoteProcess remote(socketPath, c.options);
    ASSERT_TRUE(remote.Ready());
    EXPECT_EQ(link.ConnectReceiver(), c.connects);
    if (c.connects) {
      EXPECT_EQ(link.ReceiverVersionText(), "2.09");
      Tick();
      EXPECT_EQ(link.Report().size(), std::stoul(c.options.back()));
      link.DisconnectReceiver();
    }
  }
}

TEST_F(VirtualReceiverLinkTest, AReceiverPluggedInLaterIsFoundOnTheNextTick) {
  RemoteProcess remote(socketPath, {"--unplugged"});
  ASSERT_TRUE(remote.Ready());
  EXPECT_FALSE(link.ConnectReceiver());
  Tick();
  EXPECT_FALSE(link.IsReceiverConnected());
  remote.Run("plug");
  ASSERT_TRUE(remote.WaitForLine("plugged"));
  Tick();
  EXPECT_TRUE(link.IsReceiverConnected());
}

// Without a socket nothing can be found until the loop hears of one in its directory; with a
// socket there, the next look may succeed without any change (a remote that served another
// client), so the bus promises nothing then.
TEST(VirtualReceiverBus, ChangesWakeTheLoopOnlyWhileNoSocketIsThere) {
  App();
  TemporaryDirectory directory;
  const std::string path = directory.Path() + "/receiver";
  auto bus = MakeVirtualReceiverBus(path, WatchNotice::kEventLoop);
  EXPECT_FALSE(bus->ChangesWakeTheLoop()) << "before the first look";
  EXPECT_TRUE(bus->InterfacePaths().empty());
  EXPECT_TRUE(bus->ChangesWakeTheLoop());

  RemoteProcess remote(path);
  ASSERT_TRUE(remote.Ready());
  for (int i = 0; i < 200 && bus->ChangesWakeTheLoop(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_FALSE(bus->ChangesWakeTheLoop()) << "the loop did not hear of the socket";
  EXPECT_EQ(bus->InterfacePaths(), std::vector<std::string>{path});
  EXPECT_FALSE(bus->ChangesWakeTheLoop()) << "a socket is there";
}

TEST_F(VirtualReceiverLinkTest, AHundredUnplugsAndReplugsLeaveItConnectedWithoutLeaks) {
  RemoteProcess remote(socketPath);
  ASSERT_TRUE(link.ConnectReceiver());
  ASSERT_EQ(Tick(), 0u);
  const int ours = OpenDescriptors(getpid());
  const int remotes = OpenDescriptors(remote.Pid());
  const int cycles = Rounds(100, 10);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    remote.Run("unplug");
    ASSERT_TRUE(remote.WaitForLine("unplugged"));
    TickUntilClosed();
    ASSERT_FALSE(link.IsReceiverConnected());
    ASSERT_FALSE(link.ConnectReceiver());
    remote.Run("plug");
    ASSERT_TRUE(remote.WaitForLine("plugged"));
    Tick();
    ASSERT_TRUE(link.IsReceiverConnected());
  }
  EXPECT_EQ(closedCount, 2 * cycles);  // each unplug, and each refused connect while unplugged
  remote.Run("press app2");
  EXPECT_EQ(TickUntilButton(), 0x01000001u);
  EXPECT_EQ(OpenDescriptors(getpid()), ours);
  EXPECT_EQ(OpenDescriptors(remote.Pid()), remotes);
}

}  // namespace
}  // namespace sv
