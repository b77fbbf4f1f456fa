// The hidraw device read straight from its descriptor, against a stand-in node: one end of a
// SOCK_SEQPACKET socket pair, which keeps report boundaries as hidraw does; the test writes the
// device's reports into the other end and closes it to unplug.

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <optional>
#include <vector>

#include "HidrawDevice.h"

namespace sv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "receiver_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

struct ReadResult {
  std::optional<HidReadOutcome> outcome;
  Bytes report;
  // Answered before BeginRead returned: the report was there already.
  bool atOnce = false;
};

class HidrawDeviceTest : public ::testing::Test {
 protected:
  HidrawDeviceTest() { EnsureApplication(); }
  ~HidrawDeviceTest() override {
    device.reset();
    if (peer >= 0) close(peer);
  }

  // Opens the stand-in node for a device with `layout`.
  void Plug(InputReportLayout layout) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
    peer = pair[1];
    device = MakeHidrawDevice(pair[0], layout, HidAttributes{0x0AD1, 0x17F2, 0x0105});
  }

  void Send(const Bytes& packet) {
    ASSERT_EQ(send(peer, packet.data(), packet.size(), 0), static_cast<ssize_t>(packet.size()));
  }

  void Unplug() {
    close(peer);
    peer = -1;
  }

  // Whether the device has taken everything sent.
  bool Drained() const {
    int queued = -1;
    return ioctl(peer, SIOCOUTQ, &queued) == 0 && queued == 0;
  }

  // Runs the event loop while no read waits, until the device has taken what was sent.
  void LetTheLoopRun() {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!Drained() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
  }

  ReadResult Read(std::chrono::milliseconds timeout = 2000ms) {
    ReadResult result;
    result.report.assign(device->InputReportLength(), 0xEE);
    QEventLoop loop;
    bool returned = false;
    device->BeginRead(result.report, timeout, [&](HidReadOutcome outcome) {
      result.outcome = outcome;
      result.atOnce = !returned;
      loop.quit();
    });
    returned = true;
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    if (!result.outcome) loop.exec();
    return result;
  }

  int peer = -1;
  std::unique_ptr<HidDevice> device;
};

TEST_F(HidrawDeviceTest, EachReadTakesOneWholeReportPlacedByTheDevicesNumbering) {
  struct Case {
    const char* name;
    InputReportLayout layout;
    Bytes sent;
    Bytes read;
  };
  const Case cases[] = {
      {"numbered", {4, true}, {0x02, 0x22, 0x33, 0x44}, {0x02, 0x22, 0x33, 0x44}},
      {"unnumbered: byte 0 stays 0", {4, false}, {0x22, 0x33, 0x44}, {0x00, 0x22, 0x33, 0x44}},
      {"short: the rest is 0", {4, true}, {0x02, 0x22}, {0x02, 0x22, 0x00, 0x00}},
      {"long: cut", {4, true}, {0x02, 0x22, 0x33, 0x44, 0x55, 0x66}, {0x02, 0x22, 0x33, 0x44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plug(c.layout);
    Send(c.sent);
    Send({0x01, 0x02, 0x03, 0x04});
    ReadResult first = Read();
    ASSERT_EQ(first.outcome, HidReadOutcome::Report);
    EXPECT_EQ(first.report, c.read);
    ReadResult second = Read();
    ASSERT_EQ(second.outcome, HidReadOutcome::Report);
    const Bytes next =
        c.layout.numberedReports ? Bytes{0x01, 0x02, 0x03, 0x04} : Bytes{0x00, 0x01, 0x02, 0x03};
    EXPECT_EQ(second.report, next);
    Unplug();
  }
}

TEST_F(HidrawDeviceTest, AReportThatComesBetweenReadsIsHeldAndAnsweredAtOnce) {
  Plug({4, true});
  Send({0x00, 0x11, 0x00, 0x00});
  LetTheLoopRun();
  ASSERT_TRUE(Drained()) << "the device did not take the report while no read waited";
  ReadResult held = Read();
  EXPECT_TRUE(held.atOnce);
  EXPECT_EQ(held.report, (Bytes{0x00, 0x11, 0x00, 0x00}));

  // Nothing held now: the next read waits for its report.
  std::optional<HidReadOutcome> outcome;
  Bytes report(4);
  device->BeginRead(report, 2000ms, [&](HidReadOutcome got) { outcome = got; });
  EXPECT_FALSE(outcome.has_value());
  Send({0x00, 0x22, 0x00, 0x00});
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!outcome && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(outcome, HidReadOutcome::Report);
  EXPECT_EQ(report, (Bytes{0x00, 0x22, 0x00, 0x00}));
}

TEST_F(HidrawDeviceTest, ReportsThatKeepComingAheadOfTheReadsAreEachReadAtOnce) {
  Plug({4, true});
  for (std::uint8_t key = 1; key <= 5; ++key) {
    SCOPED_TRACE(key);
    Send({0x00, key, 0x00, 0x00});
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ReadResult result = Read();
    EXPECT_TRUE(result.atOnce);
    EXPECT_EQ(result.report, (Bytes{0x00, key, 0x00, 0x00}));
  }
  // A read that finds none waits for it again.
  std::optional<HidReadOutcome> outcome;
  Bytes report(4);
  device->BeginRead(report, 2000ms, [&](HidReadOutcome got) { outcome = got; });
  EXPECT_FALSE(outcome.has_value());
  Send({0x00, 0x06, 0x00, 0x00});
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!outcome && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(outcome, HidReadOutcome::Report);
  EXPECT_EQ(report, (Bytes{0x00, 0x06, 0x00, 0x00}));
}

TEST_F(HidrawDeviceTest, ReportsThatPiledUpBetweenReadsComeOnePerReadInOrder) {
  Plug({4, true});
  for (std::uint8_t key = 1; key <= 4; ++key) Send({0x00, key, 0x00, 0x00});
  // One is held; the others stay in the device without the loop spinning on them.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  for (std::uint8_t key = 1; key <= 4; ++key) {
    SCOPED_TRACE(key);
    ReadResult result = Read();
    EXPECT_EQ(result.outcome, HidReadOutcome::Report);
    EXPECT_TRUE(result.atOnce);
    EXPECT_EQ(result.report, (Bytes{0x00, key, 0x00, 0x00}));
  }
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Read(100ms).outcome, HidReadOutcome::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

TEST_F(HidrawDeviceTest, UnpluggingFailsTheReadWaitingOrTheNextOneAfterWhatCameBefore) {
  // While a read waits.
  Plug({4, true});
  std::optional<HidReadOutcome> outcome;
  Bytes report(4);
  device->BeginRead(report, 5000ms, [&](HidReadOutcome got) { outcome = got; });
  Unplug();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!outcome && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(outcome, HidReadOutcome::Failed);

  // Between reads, after a last report: the report first, then the failure.
  Plug({4, true});
  Send({0x00, 0x33, 0x00, 0x00});
  Unplug();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ReadResult last = Read();
  EXPECT_EQ(last.outcome, HidReadOutcome::Report);
  EXPECT_EQ(last.report, (Bytes{0x00, 0x33, 0x00, 0x00}));
  EXPECT_EQ(Read().outcome, HidReadOutcome::Failed);
}

TEST_F(HidrawDeviceTest, ASilentDeviceTimesOutAndDestroyingItDropsAWaitingRead) {
  Plug({4, true});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Read(100ms).outcome, HidReadOutcome::TimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);

  bool called = false;
  Bytes report(4);
  device->BeginRead(report, 50ms, [&](HidReadOutcome) { called = true; });
  device.reset();
  QEventLoop loop;
  QTimer::singleShot(200ms, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace sv
