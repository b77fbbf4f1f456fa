// The MPRIS players backend on the private session bus of scripts/with-test-services.sh, with
// sv_mpris_player as the players, and on session buses of its own that come and go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "MprisPlayers.h"
#include "QtEvents.h"

namespace sv {
namespace {

using test::ProcessEventsUntil;

// Asks for the players, then runs the Qt event loop until the callback has stored its answer. If
// ProcessEventsUntil gives up first, the call reads as an error.
Result<std::vector<MediaPlayer>> List(MediaPlayers& players) {
  std::optional<Result<std::vector<MediaPlayer>>> answer;
  players.ListPlayers([&](Result<std::vector<MediaPlayer>> given) { answer = std::move(given); });
  if (!ProcessEventsUntil([&] { return answer.has_value(); })) return Error{"no answer in time"};
  return *answer;
}

// Waits on the callback the same way List does.
Result<void> Send(MediaPlayers& players, const std::string& busName, MediaCommand command) {
  std::optional<Result<void>> answer;
  players.Send(busName, command, [&](Result<void> given) { answer = std::move(given); });
  if (!ProcessEventsUntil([&] { return answer.has_value(); })) return Error{"no answer in time"};
  return *answer;
}

// The players of `list` whose bus names begin with `prefix`, so that players the bus may have
// besides the test's own do not count.
std::vector<MediaPlayer> Ours(const std::vector<MediaPlayer>& list, const std::string& prefix) {
  std::vector<MediaPlayer> ours;
  for (const auto& player : list) {
    // rfind with position 0 matches only at the start, so this is a starts-with test.
    if (player.busName.rfind(prefix, 0) == 0) ours.push_back(player);
  }
  return ours;
}

// An sv_mpris_player, and the lines it printed.
class TestPlayer {
 public:
  // With an address given, the child's session bus is set to it; otherwise the child inherits the
  // test's own. Its stderr goes to the test's stderr, and its stdout is read as lines.
  TestPlayer(const QStringList& arguments, const QString& busAddress = {}) {
    if (!busAddress.isEmpty()) {
      auto environment = QProcessEnvironment::systemEnvironment();
      environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
      process_.setProcessEnvironment(environment);
    }
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(SV_MPRIS_PLAYER, arguments);
  }
  // Asks the player to stop, kills it if it has not ended within five seconds, then waits again
  // for it to be reaped.
  ~TestPlayer() {
    process_.terminate();
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
  }

  // The player's first line must be "ready" before the test talks to it over the bus.
  bool Ready() { return WaitForLines(1) && lines_.front() == "ready"; }
  // Its lines after "ready", once there are `count` of them.
  QStringList Commands(int count) {
    // If the player exits or the wait runs out, fewer lines come back, and the caller's EXPECT_EQ
    // reports the difference.
    WaitForLines(count + 1);
    return lines_.mid(1);
  }

 private:
  // Each round collects every whole line and waits up to 10 ms for more. The wait ends when there
  // are enough lines or the process has stopped, and the result is true only with enough lines.
  bool WaitForLines(int count) {
    return ProcessEventsUntil([&] {
             while (process_.canReadLine()) {
               lines_ << QString::fromUtf8(process_.readLine()).trimmed();
             }
             if (lines_.size() < count) process_.waitForReadyRead(10);
             return lines_.size() >= count || process_.state() == QProcess::NotRunning;
           }) &&
           lines_.size() >= count;
  }

  QProcess process_;
  QStringList lines_;
};

// Both variables must be set and equal, with the private one not empty. The test then never lists
// or sends commands to the players on a desktop's own bus.
bool OnPrivateSessionBus() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* privateBus = std::getenv("SV_PRIVATE_SESSION_BUS");
  return bus && privateBus && *privateBus && std::string(bus) == privateBus;
}

class Mpris : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateSessionBus()) {
      GTEST_SKIP() << "needs the private session bus; run under scripts/with-test-services.sh";
    }
    // ListPlayers and Send answer through the Qt event loop, so each test needs an application
    // object.
    test::TestApplication<QCoreApplication>("MprisPlayersTest");
  }
};

TEST_F(Mpris, ListsThePlayersInBusNameOrderWithTheirIdentities) {
  TestPlayer second({"svtest.second", "Second Player", ""});
  TestPlayer first({"svtest.first", "First Player", "org.example.First"});
  ASSERT_TRUE(second.Ready());
  ASSERT_TRUE(first.Ready());
  MprisPlayers players;
  auto list = List(players);
  ASSERT_TRUE(list) << list.error().message;
  // The players are started second before first, yet they are listed by bus name.
  EXPECT_EQ(Ours(*list, "org.mpris.MediaPlayer2.svtest."),
            (std::vector<MediaPlayer>{
                {"org.mpris.MediaPlayer2.svtest.first", "First Player", "org.example.First"},
                {"org.mpris.MediaPlayer2.svtest.second", "Second Player", ""}}));
}

TEST_F(Mpris, SendsCommandsAndSaysWhyOneWasNotTaken) {
  TestPlayer player({"svtest.taking", "Taking", "taking"});
  TestPlayer refusing({"svtest.refusing", "Refusing", "refusing", "--refuse"});
  ASSERT_TRUE(player.Ready());
  ASSERT_TRUE(refusing.Ready());
  MprisPlayers players;
  for (MediaCommand command :
       {MediaCommand::PlayPause, MediaCommand::Stop, MediaCommand::Next, MediaCommand::Previous}) {
    auto sent = Send(players, "org.mpris.MediaPlayer2.svtest.taking", command);
    EXPECT_TRUE(sent) << sent.error().message;
  }
  // The player printed each command it got, in the order they were sent.
  EXPECT_EQ(player.Commands(4), (QStringList{"PlayPause", "Stop", "Next", "Previous"}));

  auto refused = Send(players, "org.mpris.MediaPlayer2.svtest.refusing", MediaCommand::PlayPause);
  ASSERT_FALSE(refused);
  // The error reads as the D-Bus error name, a colon, then the player's message.
  EXPECT_EQ(refused.error().message,
            "org.freedesktop.DBus.Error.NotSupported: this player takes no commands");
  // The refusing player still received the call and printed it before refusing.
  EXPECT_EQ(refusing.Commands(1), QStringList{"PlayPause"});

  auto nobody = Send(players, "org.mpris.MediaPlayer2.svtest.nobody", MediaCommand::Next);
  ASSERT_FALSE(nobody);
  // Nobody owns this bus name, so the bus itself answers with ServiceUnknown.
  EXPECT_EQ(nobody.error().message.rfind("org.freedesktop.DBus.Error.ServiceUnknown: ", 0), 0u)
      << nobody.error().message;
}

// A session bus of the test's own at a fixed address, which the test stops and starts again.
class OwnBus {
 public:
  // address_ is built from directory_.path(), which works because directory_ is declared first and
  // so is made first. The socket path stays the same across restarts.
  OwnBus() : address_("unix:path=" + directory_.path() + "/bus") {}
  ~OwnBus() { Stop(); }

  QString Address() const { return address_; }

  // Start waits until the daemon prints its address or exits, and succeeds only if it is still
  // running.
  bool Start() {
    daemon_.start("dbus-daemon",
                  {"--session", "--nofork", "--address=" + address_, "--print-address=1"});
    // It prints its address once it listens.
    return ProcessEventsUntil([&] {
             daemon_.waitForReadyRead(10);
             return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning;
           }) &&
           daemon_.state() == QProcess::Running;
  }
  void Stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }

 private:
  QTemporaryDir directory_;
  QString address_;
  // The daemon is declared last, so it is destroyed first; the destructor's Stop has already ended
  // it by then.
  QProcess daemon_;
};

// Sets an environment variable for the test's time, or unsets it (nullptr).
class ScopedEnvironment {
 public:
  // Any old value is saved, and the destructor puts it back or unsets the variable.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnvironment() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(Mpris, ASessionBusThatComesAndGoesIsReachedAgain) {
  OwnBus bus;
  const std::string address = bus.Address().toStdString();
  // The variable is set before MprisPlayers is made, so that object works with this bus from the
  // start.
  ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
  MprisPlayers players;

  auto absent = List(players);  // the bus has not started yet
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().message.rfind("no session bus at " + address + ": ", 0), 0u)
      << absent.error().message;

  ASSERT_TRUE(bus.Start());
  {
    // The block ends this player before the bus is stopped.
    TestPlayer player({"svtest.again", "Again", "again"}, bus.Address());
    ASSERT_TRUE(player.Ready());
    auto list = List(players);
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(list->size(), 1u);
  }

  bus.Stop();
  // With the bus gone, the same MprisPlayers object fails to list players and to send.
  ASSERT_FALSE(List(players));
  auto gone = Send(players, "org.mpris.MediaPlayer2.svtest.again", MediaCommand::PlayPause);
  EXPECT_FALSE(gone);

  // The daemon starts again at the same address, and the same MprisPlayers object must reach it
  // without being made anew.
  ASSERT_TRUE(bus.Start());
  TestPlayer player({"svtest.again", "Again", "again"}, bus.Address());
  ASSERT_TRUE(player.Ready());
  auto list = List(players);
  ASSERT_TRUE(list) << list.error().message;
  EXPECT_EQ(list->size(), 1u);
  auto sent = Send(players, "org.mpris.MediaPlayer2.svtest.again", MediaCommand::PlayPause);
  EXPECT_TRUE(sent) << sent.error().message;
  EXPECT_EQ(player.Commands(1), QStringList{"PlayPause"});
}

TEST_F(Mpris, WithoutAnySessionBusSaysSo) {
  ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  // With no address in the environment and no bus in the runtime directory, there is no bus left
  // to find.
  QTemporaryDir runtime;  // a runtime directory without a bus in it
  ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
  MprisPlayers players;
  auto list = List(players);
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message,
            "no session bus: DBUS_SESSION_BUS_ADDRESS is not set and XDG_RUNTIME_DIR has no bus");
  // Send fails the same way as List does.
  EXPECT_FALSE(Send(players, "org.mpris.MediaPlayer2.vlc", MediaCommand::Stop));
}

}  // namespace
}  // namespace sv
