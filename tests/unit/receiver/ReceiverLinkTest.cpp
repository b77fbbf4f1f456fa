#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ReceiverLink.h"
#include "SimHidBus.h"

namespace sv {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr HidAttributes kReceiver{kReceiverVendorId, kReceiverProductId, 0x0105};
const std::string kPath = "hidraw:receiver";

// The simulated bus answers a read within the call: nothing here means no answer came.
std::optional<bool> ReadNow(ReceiverLink& link) {
  std::optional<bool> got;
  link.ReadReport([&](bool report) { got = report; });
  return got;
}

std::optional<std::uint32_t> ReadCodeNow(ReceiverLink& link, std::uint32_t previousCode) {
  std::optional<std::uint32_t> code;
  link.ReadButtonCode(previousCode, [&](std::uint32_t read) { code = read; });
  return code;
}

// The link with the tick's side of it: the dispatcher's previous code, which the link clears when
// it closes, and what the link said of its state each time it settled.
class ReceiverLinkTest : public ::testing::Test {
 protected:
  ReceiverLinkTest()
      : link(
            bus, [this] { OnClosed(); }, [this](bool connected) { settled.push_back(connected); }) {
    link.Configure(200ms, 2);
    link.SetLog([this](std::string_view line) { log.emplace_back(line); });
  }

  void OnClosed() {
    previousCode = 0;
    ++closedCount;
  }

  // One tick's receiver step: read while connected, else try to connect. Returns the code that
  // the tick dispatches (nothing is dispatched on a connecting tick, shown here as 0).
  std::uint32_t Tick() {
    if (!link.IsReceiverConnected()) {
      link.ConnectReceiver();
      return 0;
    }
    auto code = ReadCodeNow(link, previousCode);
    EXPECT_TRUE(code.has_value()) << "the read was not answered";
    previousCode = code.value_or(0);
    return previousCode;
  }

  SimHidInterface& PlugReceiver(std::size_t reportLength = 4) {
    return bus.Plug(kPath, kReceiver, reportLength);
  }

  SimHidBus bus;
  std::vector<bool> settled;
  std::uint32_t previousCode = 0;
  int closedCount = 0;
  std::vector<std::string> log;
  ReceiverLink link;
};

TEST_F(ReceiverLinkTest, RepeatAndAaReportsGiveThePreviousCode) {
  SimHidInterface& receiver = PlugReceiver();
  receiver.streamsIdle = false;
  ASSERT_TRUE(link.ConnectReceiver());
  struct Step {
    Bytes report;
    std::uint32_t code;
  };
  const Step steps[] = {
      {{0x00, 0xFF, 0xFF, 0xFF}, 0},  // a repeat with nothing before it
      {{0x00, 0x24, 0x00, 0x00}, 0x02000004},
      {{0x00, 0xFF, 0xFF, 0xFF}, 0x02000004},
      {{0x00, 0xAA, 0xAA, 0xAA}, 0x02000004},  // allowance 2 → 1
      {{0x00, 0x24, 0x00, 0x00}, 0x02000004},
      {{0x00, 0xAA, 0xFF, 0xAB}, 0x02000004},  // allowance 1 → 0
      {{0x00, 0xAA, 0xAA, 0xAA}, 0},           // allowance used up
      {{0x00, 0xFF, 0xFF, 0xFF}, 0},           // repeats the 0 of the tick before
      {{0x00, 0x30, 0x00, 0x00}, 0x03000000},
      {{0x00, 0xAA, 0xAA, 0xAA}, 0},
      {{0x00, 0x40, 0x03, 0x81}, 0x04038100},
      {{0x00, 0xFF, 0xFF, 0xFF}, 0x04038100},
  };
  for (const Step& step : steps) bus.QueueReport(kPath, step.report);
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.report));
    EXPECT_EQ(Tick(), step.code);
  }
  EXPECT_EQ(link.AaAllowance(), 0);
  EXPECT_TRUE(link.IsReceiverConnected());
}

TEST_F(ReceiverLinkTest, EachReadStartsFromAZeroedReportOfTheDeviceLength) {
  PlugReceiver(5);
  ASSERT_TRUE(link.ConnectReceiver());
  bus.QueueReport(kPath, {0x00, 0x40, 0x03, 0x81, 0xFF});
  bus.QueueReport(kPath, {0x00, 0x42});  // shorter than the device's reports
  bus.QueueReport(kPath, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0x44});  // longer
  EXPECT_EQ(Tick(), 0x04038100u);
  EXPECT_EQ(Tick(), 0x04000002u);  // nothing left over of the report before
  EXPECT_EQ(link.Report(), (Bytes{0x00, 0x42, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Tick(), 0x04000002u);  // the first five bytes: a repeat report
  EXPECT_EQ(bus.LastReadTimeout(), 200ms);
}

TEST_F(ReceiverLinkTest, ReportLengthsBelowFourDecodeMissingBytesAsZero) {
  const std::pair<std::size_t, std::vector<std::pair<Bytes, std::uint32_t>>> cases[] = {
      {2, {{{0x00, 0x10}, 0x01000000}, {{0x00, 0xFF}, 0}, {{0x00, 0x42}, 0x04000002}}},
      // Too short to be a marker report: the missing byte reads as 0.
      {3, {{{0x00, 0x40, 0x03}, 0x04030000}, {{0x00, 0xFF, 0xFF}, 0}}},
  };
  for (const auto& [length, reads] : cases) {
    SCOPED_TRACE("report length " + std::to_string(length));
    PlugReceiver(length).streamsIdle = false;
    ASSERT_TRUE(link.ConnectReceiver());
    for (const auto& [report, code] : reads) {
      bus.QueueReport(kPath, report);
      EXPECT_EQ(Tick(), code) << ::testing::PrintToString(report);
      EXPECT_TRUE(link.IsReceiverConnected());
    }
    link.DisconnectReceiver();
  }
}

TEST_F(ReceiverLinkTest, AReceiverWithReportsThatCannotHoldAButtonOrAreTooLongIsRefused) {
  const std::pair<std::size_t, bool> cases[] = {
      {0, false},
      {1, false},
      {2, true},
      {64, true},
      {65, false},
      {65535, false},
      {std::size_t{1} << 37, false},  // what a descriptor with 32-bit sizes and counts can declare
  };
  for (const auto& [length, linked] : cases) {
    SCOPED_TRACE("report length " + std::to_string(length));
    log.clear();
    PlugReceiver(length);
    EXPECT_EQ(link.ConnectReceiver(), linked);
    EXPECT_EQ(link.IsReceiverConnected(), linked);
    if (linked) {
      EXPECT_EQ(Tick(), 0u);  // an idle report of that length is read
      EXPECT_EQ(link.Report().size(), length);
      link.DisconnectReceiver();
      continue;
    }
    EXPECT_EQ(bus.OpenDevices(), 0);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "receiver refused: " + kPath + " has input reports of " +
                          std::to_string(length) + " bytes; 2 to 64 are expected");
    // Every tick looks again, but the reason is said once.
    EXPECT_FALSE(link.ConnectReceiver());
    EXPECT_EQ(log.size(), 1u);
    bus.Unplug(kPath);
  }
}

TEST_F(ReceiverLinkTest, FindsTheFirstUsableInterfaceWithBothIdentifiers) {
  struct Interface {
    std::string path;
    HidAttributes attributes;
    bool openable = true;
  };
  struct Case {
    const char* name;
    std::vector<Interface> interfaces;
    std::string path;  // empty: no receiver
  };
  const Case cases[] = {
      {"two receivers: the lower member index",
       {{"a", {0x0AD1, 0x17F2, 0x0105}}, {"b", {0x0AD1, 0x17F2, 0x0209}}},
       "a"},
      {"other product of the same vendor",
       {{"a", {0x0AD1, 0x17F3, 0x0105}}, {"b", {0x0AD1, 0x17F2, 0x0209}}},
       "b"},
      {"other vendor with the same product",
       {{"a", {0x0AD2, 0x17F2, 0x0105}}, {"b", {0x0AD1, 0x17F2, 0x0110}}},
       "b"},
      {"an interface that cannot be opened",
       {{"a", {0x0AD1, 0x17F2, 0x0105}, false}, {"b", {0x0AD1, 0x17F2, 0x0110}}},
       "b"},
      {"only other devices", {{"a", {0x046D, 0xC52B, 0x1201}}, {"b", {0x0AD1, 0x0001, 0}}}, ""},
      {"the only receiver cannot be opened", {{"a", {0x0AD1, 0x17F2, 0x0105}, false}}, ""},
      {"an empty bus", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimHidBus caseBus;
    for (const Interface& i : c.interfaces)
      caseBus.Plug(i.path, i.attributes).openable = i.openable;
    auto found = FindReceiverPath(caseBus, kReceiverVendorId, kReceiverProductId);
    EXPECT_EQ(found ? *found : "", c.path);
    EXPECT_EQ(caseBus.OpenDevices(), 0);  // probes are never kept
  }
}

TEST_F(ReceiverLinkTest, ConnectsToTheReceiverItFinds) {
  bus.Plug("first", {0x0AD1, 0x17F3, 0x0300});
  bus.Plug("second", {0x0AD1, 0x17F2, 0x0209});
  bus.Plug("third", {0x0AD1, 0x17F2, 0x0105});
  EXPECT_TRUE(link.ConnectReceiver());
  EXPECT_EQ(link.ReceiverVersionText(), "2.09");
  EXPECT_EQ(bus.OpenDevices(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"receiver connected: second"}));

  EXPECT_TRUE(link.ConnectReceiver());  // already connected: nothing opened again
  EXPECT_EQ(bus.OpenDevices(), 1);
  EXPECT_EQ(closedCount, 0);
}

TEST_F(ReceiverLinkTest, AFailedOrTimedOutReadClosesTheLink) {
  struct Case {
    const char* name;
    void (*fault)(SimHidBus&);
  };
  const Case cases[] = {
      {"read fails", [](SimHidBus& b) { b.Find(kPath)->readFault = HidReadOutcome::Failed; }},
      {"read times out", [](SimHidBus& b) { b.Find(kPath)->readFault = HidReadOutcome::TimedOut; }},
      {"silent receiver", [](SimHidBus& b) { b.Find(kPath)->streamsIdle = false; }},
      {"unplugged", [](SimHidBus& b) { b.Unplug(kPath); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlugReceiver();
    closedCount = 0;
    ASSERT_TRUE(link.ConnectReceiver());
    bus.QueueReport(kPath, {0x00, 0x30, 0x00, 0x00});
    EXPECT_EQ(Tick(), 0x03000000u);
    c.fault(bus);
    EXPECT_EQ(Tick(), 0u);
    EXPECT_FALSE(link.IsReceiverConnected());
    EXPECT_EQ(settled.back(), false);
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(previousCode, 0u);
    EXPECT_EQ(bus.OpenDevices(), 0);
    EXPECT_EQ(link.ReceiverVersionText(), "");
    EXPECT_EQ(log.back().rfind("receiver disconnected: ", 0), 0u) << log.back();
    bus.Unplug(kPath);
  }
}

TEST_F(ReceiverLinkTest, APacketThatIsNoReportIsRefusedOnceAndTheLinkStaysUp) {
  PlugReceiver();
  ASSERT_TRUE(link.ConnectReceiver());
  bus.QueueReport(kPath, {0x00, 0x30, 0x00, 0x00});
  EXPECT_EQ(Tick(), 0x03000000u);
  bus.Find(kPath)->readFault = HidReadOutcome::Malformed;
  const std::size_t before = log.size();
  for (int tick = 0; tick < 3; ++tick) EXPECT_EQ(Tick(), 0u);
  EXPECT_TRUE(link.IsReceiverConnected());
  EXPECT_EQ(closedCount, 0);
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
            std::vector<std::string>{"receiver report refused: a simulated malformed packet"});

  // A report between two of them: the next one is told again.
  bus.Find(kPath)->readFault.reset();
  bus.QueueReport(kPath, {0x00, 0x31, 0x00, 0x00});
  EXPECT_EQ(Tick(), 0x03000001u);
  bus.Find(kPath)->readFault = HidReadOutcome::Malformed;
  EXPECT_EQ(Tick(), 0u);
  EXPECT_EQ(log.back(), "receiver report refused: a simulated malformed packet");
  EXPECT_EQ(log.size(), before + 2);
}

TEST_F(ReceiverLinkTest, ReconnectsOnTheFirstTickAfterThePlugAndRepeatsNothingOld) {
  PlugReceiver();
  ASSERT_TRUE(link.ConnectReceiver());
  bus.QueueReport(kPath, {0x00, 0x31, 0x00, 0x00});
  EXPECT_EQ(Tick(), 0x03000001u);
  bus.Unplug(kPath);
  EXPECT_EQ(Tick(), 0u);
  for (int i = 0; i < 3; ++i) {
    Tick();  // keeps trying while absent
    EXPECT_FALSE(link.IsReceiverConnected());
  }
  PlugReceiver().streamsIdle = false;
  bus.QueueReport(kPath, {0x00, 0xFF, 0xFF, 0xFF});
  bus.QueueReport(kPath, {0x00, 0xAA, 0xAA, 0xAA});
  Tick();
  EXPECT_TRUE(link.IsReceiverConnected());
  EXPECT_EQ(Tick(), 0u);  // a repeat right after the reconnection has nothing to repeat
  EXPECT_EQ(Tick(), 0u);
  EXPECT_EQ(link.AaAllowance(), 1);  // the allowance is not restored by a reconnection
  // The absence is told once, not on every tick that looks.
  EXPECT_EQ(log, (std::vector<std::string>{"receiver connected: " + kPath,
                                           "receiver disconnected: read failed",
                                           "receiver not found (vendor 0x0AD1, product 0x17F2)",
                                           "receiver reconnected: " + kPath}));
}

// The agent closes the link around starting a program: that is told as a pause, not a fault.
TEST_F(ReceiverLinkTest, APauseIsToldAsSuchAndEndsWithTheNextConnection) {
  struct Case {
    const char* name;
    bool connectedBefore;
    bool thereAfter;  // the receiver is still plugged when the link resumes
    std::vector<std::string> lines;
  };
  const std::string notFound = "receiver not found (vendor 0x0AD1, product 0x17F2)";
  const Case cases[] = {
      {"paused and resumed",
       true,
       true,
       {"receiver paused while starting /usr/bin/vlc", "receiver resumed"}},
      {"unplugged during the pause",
       true,
       false,
       {"receiver paused while starting /usr/bin/vlc", notFound, "receiver reconnected: " + kPath}},
      {"no receiver to pause", false, true, {"receiver reconnected: " + kPath}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlugReceiver();
    ASSERT_TRUE(link.ConnectReceiver());
    if (!c.connectedBefore) link.DisconnectReceiver();
    log.clear();
    link.PauseReceiver("while starting /usr/bin/vlc");
    EXPECT_FALSE(link.IsReceiverConnected());
    if (!c.thereAfter) {
      bus.Unplug(kPath);
      EXPECT_FALSE(link.ConnectReceiver());
      PlugReceiver();
    }
    EXPECT_TRUE(link.ConnectReceiver());
    EXPECT_EQ(log, c.lines);
    link.DisconnectReceiver();
    bus.Unplug(kPath);
  }
}

TEST_F(ReceiverLinkTest, ReadsNothingBeforeTheFirstConnection) {
  PlugReceiver().reports.push_back({0x00, 0x50, 0x00, 0x00});
  EXPECT_EQ(ReadNow(link), false);
  EXPECT_EQ(ReadCodeNow(link, 0x01000000), 0u);
  EXPECT_EQ(bus.Find(kPath)->reports.size(), 1u);  // nothing was read
  EXPECT_EQ(closedCount, 0);
  EXPECT_FALSE(bus.LastReadTimeout().has_value());
}

TEST_F(ReceiverLinkTest, AReadAfterTheLinkClosedClosesItAgain) {
  PlugReceiver();
  ASSERT_TRUE(link.ConnectReceiver());
  link.DisconnectReceiver();
  EXPECT_EQ(closedCount, 1);
  previousCode = 0x02000001;
  EXPECT_EQ(ReadCodeNow(link, previousCode), 0u);
  EXPECT_EQ(closedCount, 2);
  EXPECT_EQ(previousCode, 0u);
  EXPECT_FALSE(link.IsReceiverConnected());
}

TEST_F(ReceiverLinkTest, AFailedConnectClearsTheRepeatState) {
  previousCode = 0x03000000;
  EXPECT_FALSE(link.ConnectReceiver());
  EXPECT_EQ(previousCode, 0u);
  EXPECT_EQ(closedCount, 1);
  EXPECT_EQ(log, std::vector<std::string>{"receiver not found (vendor 0x0AD1, product 0x17F2)"});
}

TEST_F(ReceiverLinkTest, NoReceiverFoundSaysWhyEachInterfaceCouldNotBeProbed) {
  bus.Plug("a", kReceiver).openable = false;
  bus.Plug("b", {0x046D, 0xC52B, 0x1201});
  bus.Plug("c", kReceiver).openable = false;
  EXPECT_FALSE(link.ConnectReceiver());
  EXPECT_EQ(log, std::vector<std::string>{"receiver not found (vendor 0x0AD1, product 0x17F2); "
                                          "open a: Permission denied; open c: Permission denied"});
}

// The tray icon follows what the link says after each attempt and each close.
TEST_F(ReceiverLinkTest, SaysWhetherItIsUpEachTimeItSettles) {
  EXPECT_FALSE(link.ConnectReceiver());  // nothing plugged in
  PlugReceiver();
  EXPECT_TRUE(link.ConnectReceiver());
  EXPECT_TRUE(link.ConnectReceiver());  // already up: said again
  link.DisconnectReceiver();
  EXPECT_EQ(settled, (std::vector<bool>{false, true, true, false}));

  ASSERT_TRUE(link.ConnectReceiver());
  bus.Unplug(kPath);
  EXPECT_EQ(Tick(), 0u);  // the read fails: the link closes by itself
  EXPECT_EQ(settled, (std::vector<bool>{false, true, true, false, true, false}));
}

TEST_F(ReceiverLinkTest, VersionTextOnlyWhileConnected) {
  EXPECT_EQ(link.ReceiverVersionText(), "");
  bus.Plug(kPath, {kReceiverVendorId, kReceiverProductId, 0x010A});
  ASSERT_TRUE(link.ConnectReceiver());
  EXPECT_EQ(link.ReceiverVersionText(), "1.A");
  link.DisconnectReceiver();
  EXPECT_EQ(link.ReceiverVersionText(), "");
}

TEST_F(ReceiverLinkTest, AnUnopenableReceiverKeepsTheLinkDown) {
  // Probing works, opening does not (the device went away in between, or its node was
  // re-created without access).
  PlugReceiver();
  class OpenFails final : public HidBus {
   public:
    explicit OpenFails(HidBus& inner) : inner_(inner) {}
    std::vector<std::string> InterfacePaths() override { return inner_.InterfacePaths(); }
    Result<HidAttributes> ProbeAttributes(const std::string& path) override {
      return inner_.ProbeAttributes(path);
    }
    Result<std::unique_ptr<HidDevice>> Open(const std::string& path) override {
      return Error{"open " + path + ": Permission denied"};
    }

   private:
    HidBus& inner_;
  } openFails(bus);
  ReceiverLink other(openFails, [this] { OnClosed(); });
  EXPECT_FALSE(other.ConnectReceiver());
  EXPECT_FALSE(other.IsReceiverConnected());
  EXPECT_EQ(ReadNow(other), false);  // no connection ever made
  EXPECT_EQ(closedCount, 1);
}

}  // namespace
}  // namespace sv
