/*
 * Tests the client side of the virtual receiver's named pipe against a receiver the test serves
 * itself. TestReceiverPipe makes message-mode pipe instances whose greeter thread sends a hello
 * once a client connects, then writes reports to the newest instance or drops it. The fixture's
 * bus, made on the same path, lists, probes and opens that pipe. Reads are begun with BeginRead
 * and their outcome is set by a callback run from the Win32 message loop, so each test pumps the
 * loop with RunLoopUntil or a message box before checking it. Send and HangUp join the greeter
 * first, so the hello always comes before anything that follows it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

#include "MessageLoop.h"
#include "TestDesktop.h"
#include "UniqueHandle.h"
#include "VirtualReceiverPipe.h"
#include "VirtualReceiverProtocol.h"
#include "Win32MessageBoxes.h"
#include "Win32TickTimer.h"

namespace sv {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

// Builds the hello the receiver greets with: the first three fields come back from a probe as
// vendor, product and release number, and the last sets the device's input report length, 4 by
// default, which Read's buffer matches.
Bytes Hello(std::uint16_t reportLength = 4) {
  const auto packet = EncodeHello({0x0AD1, 0x17F2, 0x0105, reportLength});
  return Bytes(packet.begin(), packet.end());
}

// The receiver's end: each Listen makes a pipe instance that greets its client with `greeting`;
// Send and HangUp act on the last client greeted.
class TestReceiverPipe {
 public:
  // The process id and a per-process counter give each receiver its own pipe path, so fixtures of
  // one run and concurrent runs do not share a pipe.
  explicit TestReceiverPipe(Bytes greeting = Hello()) : greeting_(std::move(greeting)) {
    static int count = 0;
    path = R"(\\.\pipe\sv-test-)" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(count++);
  }
  // Joins a greeter that is still running, because destroying a joinable std::thread ends the
  // program and the thread reads greeting_.
  ~TestReceiverPipe() {
    if (greeter_.joinable()) greeter_.join();
  }

  // Each call adds an outbound, message-mode instance on the same path and starts a thread that
  // blocks in ConnectNamedPipe until a client connects, then writes the greeting as one message;
  // the previous greeter is joined first so only one runs at a time.
  void Listen() {
    if (greeter_.joinable()) greeter_.join();
    const std::wstring wide(path.begin(), path.end());
    instances_.emplace_back(CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_OUTBOUND,
                                             PIPE_TYPE_MESSAGE | PIPE_WAIT,
                                             PIPE_UNLIMITED_INSTANCES, 65536, 0, 0, nullptr));
    ASSERT_TRUE(instances_.back().valid());
    HANDLE instance = instances_.back().get();
    greeter_ = std::thread([this, instance] {
      // ERROR_PIPE_CONNECTED means the client connected between CreateNamedPipeW and this call,
      // which still counts as a connection to greet.
      if (ConnectNamedPipe(instance, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
        DWORD written = 0;
        WriteFile(instance, greeting_.data(), static_cast<DWORD>(greeting_.size()), &written,
                  nullptr);
      }
    });
  }

  // Joining the greeter first makes Send wait until a client has connected and been greeted, so
  // the message lands after the hello on the newest instance.
  void Send(const Bytes& message) {
    if (greeter_.joinable()) greeter_.join();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(instances_.back().get(), message.data(),
                          static_cast<DWORD>(message.size()), &written, nullptr));
  }

  // Dropping the newest instance's handle ends that client's connection; the tests expect messages
  // already written to still arrive and later reads to fail.
  void HangUp() {
    if (greeter_.joinable()) greeter_.join();
    instances_.pop_back();
  }

  std::string path;

 private:
  Bytes greeting_;
  std::vector<UniqueHandle> instances_;
  std::thread greeter_;
};

class VirtualReceiverPipeTest : public ::testing::Test {
 protected:
  // Listen comes before Open because Open connects to the pipe and needs an instance waiting; on
  // failure null is returned so the caller's ASSERT_TRUE stops the test.
  std::unique_ptr<HidDevice> OpenDevice() {
    receiver.Listen();
    auto device = bus->Open(receiver.path);
    EXPECT_TRUE(device) << device.error().message;
    return device ? std::move(*device) : nullptr;
  }

  // A read whose outcome the message loop brings.
  struct Read {
    // Four bytes, the report length that Hello announces by default.
    Bytes report = Bytes(4);
    std::optional<HidReadOutcome> outcome;
  };
  // The callback holds `read` by reference, so the Read must outlive the device's answer.
  void Begin(HidDevice& device, Read& read, milliseconds timeout = milliseconds(5000)) {
    device.BeginRead(read.report, timeout, [&read](HidReadOutcome got) { read.outcome = got; });
  }
  HidReadOutcome ReadOne(HidDevice& device, Bytes* report = nullptr) {
    Read read;
    Begin(device, read);
    EXPECT_TRUE(test::RunLoopUntil([&] { return read.outcome.has_value(); }));
    if (report != nullptr) *report = read.report;
    // When the loop's bound passes with no outcome, Failed is returned after the EXPECT above has
    // already reported it.
    return read.outcome.value_or(HidReadOutcome::Failed);
  }

  // Declared before bus: members are built in declaration order, so receiver.path is already set
  // when the bus is made from it.
  TestReceiverPipe receiver;
  std::unique_ptr<HidBus> bus = MakeVirtualReceiverPipeBus(receiver.path);
};

TEST(VirtualReceiverPipePathTest, ABareNameBecomesALocalPipe) {
  const std::pair<const char*, const char*> cases[] = {
      {"sonavista", R"(\\.\pipe\sonavista)"},
      {R"(\\.\pipe\sonavista)", R"(\\.\pipe\sonavista)"},
      {R"(\\.\PIPE\other)", R"(\\.\PIPE\other)"},
      {R"(\\.\pipe\)", R"(\\.\pipe\\\.\pipe\)"},
  };
  // The last case shows the prefix alone, with no name after it, being treated as a bare name and
  // prefixed again.
  for (const auto& [name, path] : cases) EXPECT_EQ(VirtualReceiverPipePath(name), path) << name;
}

// Without Listen no instance exists, so enumeration finds nothing and the probe's error names the
// path followed by the system's reason.
TEST_F(VirtualReceiverPipeTest, NoPipeListsNothingAndAProbeSaysWhy) {
  EXPECT_TRUE(bus->InterfacePaths().empty());
  auto probe = bus->ProbeAttributes(receiver.path);
  ASSERT_FALSE(probe);
  EXPECT_NE(probe.error().message.find("cannot connect to " + receiver.path + ": "),
            std::string::npos)
      << probe.error().message;
}

TEST_F(VirtualReceiverPipeTest, AServedPipeIsListedAndProbedByItsHello) {
  // An instance must be waiting for the bus to list the path.
  receiver.Listen();
  EXPECT_EQ(bus->InterfacePaths(), std::vector<std::string>{receiver.path});
  auto probe = bus->ProbeAttributes(receiver.path);
  ASSERT_TRUE(probe) << probe.error().message;
  EXPECT_EQ(probe->vendorId, 0x0AD1);
  EXPECT_EQ(probe->productId, 0x17F2);
  EXPECT_EQ(probe->releaseNumber, 0x0105);
  EXPECT_EQ(bus->Place(), receiver.path);

  // OpenDevice calls Listen again, giving the device a fresh instance of its own after the probe's
  // connection.
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->InputReportLength(), 4u);
  EXPECT_EQ(device->Attributes()->productId, 0x17F2);
}

TEST(VirtualReceiverPipeHelloTest, AServerWithoutTheHelloIsNoReceiver) {
  Bytes wrongMagic = Hello();
  // Overwriting the fourth byte keeps the hello at its full length but spoils the magic at its
  // start, so only the magic check can refuse it.
  wrongMagic[3] = '2';
  const std::pair<Bytes, const char*> cases[] = {
      {Bytes{1, 2, 3}, "its hello has 3 bytes, not 12"},
      {wrongMagic, "its hello does not begin with SVR1"},
      {Bytes(5000, 0), "its hello is longer than 4096 bytes"},
  };
  for (const auto& [greeting, reason] : cases) {
    // A receiver and bus of its own per case, so each greeting is served on a fresh path.
    TestReceiverPipe receiver(greeting);
    receiver.Listen();
    auto probe = MakeVirtualReceiverPipeBus(receiver.path)->ProbeAttributes(receiver.path);
    ASSERT_FALSE(probe) << reason;
    EXPECT_EQ(probe.error().message, receiver.path + ": not a virtual receiver: " + reason);
  }
}

TEST_F(VirtualReceiverPipeTest, EachMessageIsOneReportAndOthersAreMalformed) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  const std::pair<Bytes, const char*> cases[] = {
      {Bytes{1, 2, 3}, "a packet of 3 bytes, not one report of 4"},
      {Bytes{}, "a packet of 0 bytes, not one report of 4"},
      {Bytes(5000, 7), "a packet longer than 4096 bytes, not one report of 4"},
      {Bytes{1, 2, 3, 4, 5}, "a packet of 5 bytes, not one report of 4"},
  };
  for (const auto& [message, reason] : cases) {
    // Each WriteFile is one pipe message: the bad one comes first, then a proper 4-byte report.
    receiver.Send(message);
    receiver.Send({0, 0x10, 0x20, 0x30});
    EXPECT_EQ(ReadOne(*device), HidReadOutcome::Malformed) << reason;
    // MalformedReason gives the text of the refusal; for example 5 bytes against a report length
    // of 4 gives "a packet of 5 bytes, not one report of 4".
    EXPECT_EQ(device->MalformedReason(), reason);
    // The next report is whole: nothing of the refused message is left to read.
    Bytes report;
    EXPECT_EQ(ReadOne(*device, &report), HidReadOutcome::Report) << reason;
    EXPECT_EQ(report, (Bytes{0, 0x10, 0x20, 0x30})) << reason;
  }
}

TEST_F(VirtualReceiverPipeTest, AReadWaitsThroughTheMessageLoopAndEndsAtItsTimeOut) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  Read waiting;
  // A 30 ms time-out with nothing sent; the outcome is expected only from the loop, not from
  // inside BeginRead.
  Begin(*device, waiting, milliseconds(30));
  EXPECT_FALSE(waiting.outcome) << "answered before the loop ran";
  ASSERT_TRUE(test::RunLoopUntil([&] { return waiting.outcome.has_value(); }));
  EXPECT_EQ(*waiting.outcome, HidReadOutcome::TimedOut);

  // A report that comes while a read waits ends it; none is lost to the cancelled read.
  Read next;
  // The default 5000 ms time-out, so within the loop's bound only the report sent below can end
  // this read.
  Begin(*device, next);
  EXPECT_FALSE(next.outcome);
  receiver.Send({0, 9, 8, 7});
  ASSERT_TRUE(test::RunLoopUntil([&] { return next.outcome.has_value(); }));
  EXPECT_EQ(*next.outcome, HidReadOutcome::Report);
  EXPECT_EQ(next.report, (Bytes{0, 9, 8, 7}));
}

TEST_F(VirtualReceiverPipeTest, ReportsSentBeforeTheHangUpComeFirstThenReadsFail) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  // Written before the instance is dropped, so the report waits in the pipe for the first read.
  receiver.Send({0, 1, 0, 0});
  receiver.HangUp();
  EXPECT_EQ(ReadOne(*device), HidReadOutcome::Report);
  EXPECT_EQ(ReadOne(*device), HidReadOutcome::Failed);

  // A read waiting when the receiver goes fails too.
  auto second = OpenDevice();
  ASSERT_TRUE(second);
  Read waiting;
  Begin(*second, waiting);
  // The instance is dropped while the read is still pending.
  receiver.HangUp();
  ASSERT_TRUE(test::RunLoopUntil([&] { return waiting.outcome.has_value(); }));
  EXPECT_EQ(*waiting.outcome, HidReadOutcome::Failed);
}

TEST_F(VirtualReceiverPipeTest, AReadEndsInsideAMessageBoxsLoop) {
  if (!test::HasDesktop()) GTEST_SKIP() << "no desktop (run inside scripts/with-test-services.sh)";
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  // The process id keeps the caption, and so the window FindWindowW looks for, apart from other
  // runs' boxes.
  const std::string caption = "Sonavista read test " + std::to_string(GetCurrentProcessId());
  const std::wstring wideCaption(caption.begin(), caption.end());
  bool boxOpen = false;
  std::optional<HidReadOutcome> outcomeInBox;
  Read read;
  // The answer counts only if it comes while the box is up; either way the callback posts IDOK to
  // the box, found by the standard dialog class #32770, so ShowWarning returns.
  device->BeginRead(read.report, milliseconds(5000), [&](HidReadOutcome got) {
    if (boxOpen) outcomeInBox = got;
    PostMessageW(FindWindowW(L"#32770", wideCaption.c_str()), WM_COMMAND, IDOK, 0);
  });
  // The report is sent once the box is up, from a tick of its loop; should the answer never
  // come there, the box is closed after a bound instead, and the test fails.
  Win32TickTimer timer;
  int ticks = 0;
  // On each tick: once 250 ticks have found the box it is closed; the first tick that finds it
  // sets boxOpen and sends the report, so the read can only end inside the box's own loop.
  timer.Start(20, [&] {
    const HWND box = FindWindowW(L"#32770", wideCaption.c_str());
    if (box != nullptr && ++ticks == 250) PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (boxOpen || box == nullptr) return;
    boxOpen = true;
    receiver.Send({0, 5, 6, 7});
  });
  // Blocks in the box's modal loop until IDOK is posted, by the read's callback or by the tick
  // bound.
  Win32MessageBoxes().ShowWarning(caption, "A read waits.");
  // From here on a late callback no longer counts as answered inside the box.
  boxOpen = false;
  EXPECT_EQ(outcomeInBox, HidReadOutcome::Report);
  EXPECT_EQ(read.report, (Bytes{0, 5, 6, 7}));
}

TEST_F(VirtualReceiverPipeTest, ClosingTheDeviceDropsAWaitingRead) {
  auto device = OpenDevice();
  ASSERT_TRUE(device);
  Read waiting;
  Begin(*device, waiting, milliseconds(20));
  // Destroys the device while its read is pending; the callback, which writes waiting.outcome,
  // must not run afterwards.
  device.reset();
  // Five times the read's time-out, whose answer must not come.
  Win32Pause().For(milliseconds(100));
  EXPECT_FALSE(waiting.outcome);
}

}  // namespace
}  // namespace sv
