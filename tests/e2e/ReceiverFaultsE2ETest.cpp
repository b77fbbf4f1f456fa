// The real agent against receivers that fail: unplugged and plugged a thousand times (a hundred
// outside CI: LongTests.h), and one
// that breaks the protocol in every way it can. The receiver is the test's own (TestReceiver),
// so that it can send what sonavista-remote never would. Run under
// scripts/with-test-services.sh (the volume keys that mark "the agent acts" need PulseAudio).
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "FaultFixture.h"
#include "LongTests.h"
#include "TestReceiver.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// A short tick keeps a thousand cycles quick; the receiver streams at the same rate.
constexpr milliseconds kTick{20};
constexpr std::uint8_t kMute = 0x32;
constexpr std::uint8_t kVolumeDown = 0x31;

long OpenDescriptors(qint64 pid) {
  const fs::path directory = "/proc/" + std::to_string(pid) + "/fd";
  return std::distance(fs::directory_iterator(directory), fs::directory_iterator{});
}

// VmRSS of /proc/PID/status, in KiB; -1 when it cannot be read.
long ResidentKiB(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class ReceiverFaultsE2E : public FaultTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FaultTest::SetUp());
    install_.PutConfigFile("config.ini", ConfigIni({3, 5, 2, 4, kTick.count(), 200, 255}));
    receiver_.Stream(kTick);
  }

  void StartConnected() {
    ASSERT_TRUE(receiver_.Plug()) << std::strerror(errno);
    ASSERT_TRUE(StartAgent(agent_));
    ASSERT_TRUE(agent_.Next(Is("receiver connected: " + Socket()), 20s)) << agent_.Transcript();
  }

  // The next button the agent acts on: its line.
  std::string NextButtonLine() {
    return agent_.Next(IsKeyOrVolumeLine, 30s).value_or("(no button line in time)");
  }

  // Volume down is sent (again while the agent's queue is full, as a user presses again) and is
  // the next button the agent acts on.
  void ExpectVolumeDownActs() {
    const auto sent = TestReceiver::Clock::now();
    EXPECT_TRUE(
        WaitUntil([&] { return receiver_.Send(TestReceiver::KeyReport(kVolumeDown)) >= 1; }, 20s))
        << "the agent's queue stays full";
    EXPECT_EQ(NextButtonLine().rfind("volume down (0x03000001): ", 0), 0u);
    std::cout << "volume down acted after "
              << std::chrono::duration_cast<milliseconds>(TestReceiver::Clock::now() - sent).count()
              << " ms\n";
  }

  TestReceiver receiver_{Socket()};
};

TEST_F(ReceiverFaultsE2E, AThousandUnplugsAndReplugsEachReconnectAndLeakNothing) {
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  const qint64 pid = agent_.Pid();
  // Each cycle: how long after the plug the agent connected, or nothing when it did not in time.
  auto cycle = [&]() -> std::optional<milliseconds> {
    receiver_.Unplug();
    if (!agent_.NextStartingWith("receiver disconnected: ", 10s)) return std::nullopt;
    if (!receiver_.Plug()) return std::nullopt;
    if (!agent_.Next(Is("receiver reconnected: " + Socket()), 10s)) return std::nullopt;
    const auto accepted = receiver_.FirstAcceptSincePlug();
    if (!accepted) return std::nullopt;
    return std::chrono::duration_cast<milliseconds>(*accepted - receiver_.PluggedAt());
  };
  // The first cycles settle the allocator's pools and Qt's caches.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(cycle()) << "warm-up cycle " << i;
  const long descriptors = OpenDescriptors(pid);
  const long resident = ResidentKiB(pid);
  ASSERT_GT(resident, 0);

  std::vector<milliseconds> delays;
  const int cycles = Rounds(1000, 100);
  for (int i = 0; i < cycles; ++i) {
    const auto delay = cycle();
    ASSERT_TRUE(delay) << "not connected again in cycle " << i;
    delays.push_back(*delay);
  }
  ExpectVolumeDownActs();
  EXPECT_EQ(OpenDescriptors(pid), descriptors);
  // A leaked packet buffer (4 KiB) per cycle would show well above the allocator's noise.
  EXPECT_LE(ResidentKiB(pid), resident + std::max(cycles, 256))
      << "started at " << resident << " KiB";
  std::cout << "after " << cycles << " cycles: " << OpenDescriptors(pid) << " descriptors ("
            << descriptors << " before), resident " << ResidentKiB(pid) << " KiB (" << resident
            << " before)\n";

  // For information: that the link is made on the first tick after the plug, with no back-off,
  // is TickLoop's to show on the simulated timer; these times also hold the machine's load.
  std::sort(delays.begin(), delays.end());
  std::cout << "reconnect after plug: median " << delays[delays.size() / 2].count() << " ms, 99th "
            << delays[delays.size() * 99 / 100].count() << " ms, slowest " << delays.back().count()
            << " ms\n";
}

TEST_F(ReceiverFaultsE2E, AReceiverThatBreaksTheProtocolIsRefusedAndTheNextGoodReportActs) {
  const Packet hello = TestReceiver::Hello();
  Packet wrongMagic = hello;
  wrongMagic[3] = '2';
  const Packet shortHello(hello.begin(), hello.begin() + 6);
  const std::string notFound = "receiver not found at " + Socket() +
                               " (vendor 0x0AD1, product 0x17F2); " + Socket() +
                               ": not a virtual receiver: ";
  auto lengthRefused = [&](int length) {
    return "receiver refused: " + Socket() + " has input reports of " + std::to_string(length) +
           " bytes; 2 to 64 are expected";
  };
  auto packetRefused = [](int length) {
    return "receiver report refused: a packet of " + std::to_string(length) +
           " bytes, not one report of 4";
  };
  // Packets that would read as the mute key if the agent took them for a report.
  Packet oversized = TestReceiver::KeyReport(kMute);
  oversized.resize(5);
  Packet huge = TestReceiver::KeyReport(kMute);
  huge.resize(70000);

  struct Case {
    const char* name;
    std::function<void()> misbehave;
    std::string refusal;  // the agent's line that says why
    bool plugAgain;       // the receiver is plugged in again with a good hello afterwards
  };
  const Case cases[] = {
      {"wrong magic", [&] { receiver_.Plug(wrongMagic); },
       notFound + "its hello does not begin with SVR1", true},
      {"short hello", [&] { receiver_.Plug(shortHello); },
       notFound + "its hello has 6 bytes, not 12", true},
      {"report length 0", [&] { receiver_.Plug(TestReceiver::Hello(0)); }, lengthRefused(0), true},
      {"report length 1", [&] { receiver_.Plug(TestReceiver::Hello(1)); }, lengthRefused(1), true},
      {"report length 65535", [&] { receiver_.Plug(TestReceiver::Hello(65535)); },
       lengthRefused(65535), true},
      {"empty packet", [&] { receiver_.Send(Packet{}); }, packetRefused(0), false},
      {"short packet",
       [&] {
         receiver_.Send(Packet{0, kMute});
       },
       packetRefused(2), false},
      {"oversized packet", [&] { receiver_.Send(oversized); }, packetRefused(5), false},
      {"huge packet", [&] { receiver_.Send(huge); }, packetRefused(70000), false},
      {"close mid-stream", [&] { receiver_.CloseClients(); }, "receiver disconnected: read failed",
       false},
      {"flood of 10 000 reports a second",
       [&] {
         // For a second, ten reports every millisecond; those the full queue refuses are lost,
         // as the real receiver loses them.
         const Packet idle(4, 0);
         const auto end = TestReceiver::Clock::now() + 1s;
         for (auto next = TestReceiver::Clock::now(); next < end; next += 1ms) {
           std::this_thread::sleep_until(next);
           for (int i = 0; i < 10; ++i) receiver_.Send(idle);
         }
       },
       "", false},
  };
  ASSERT_NO_FATAL_FAILURE(StartConnected());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t from = agent_.ReadPosition();
    c.misbehave();
    if (!c.refusal.empty()) {
      EXPECT_TRUE(agent_.Next(Is(c.refusal), 10s)) << agent_.Transcript();
    }
    if (c.plugAgain) {
      ASSERT_TRUE(receiver_.Plug()) << std::strerror(errno);
    }
    const bool relinked = c.plugAgain || c.refusal.rfind("receiver disconnected", 0) == 0;
    if (relinked) {
      ASSERT_TRUE(agent_.Next(Is("receiver reconnected: " + Socket()), 10s));
    }
    ExpectVolumeDownActs();
    const auto& lines = agent_.Lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
      EXPECT_NE(lines[i].rfind("mute (0x03000002): ", 0), 0u) << "a bad packet acted";
      // A bad packet is refused on its own: the link stays up.
      if (!relinked) {
        EXPECT_NE(lines[i].rfind("receiver disconnected", 0), 0u) << lines[i];
      }
    }
    ASSERT_TRUE(agent_.Running());
  }
}

}  // namespace
