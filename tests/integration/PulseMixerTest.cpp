// The volume steps through libpulse against a real sound server with a null sink (see
// scripts/with-test-services.sh), checked with pactl.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "PulseMixer.h"
#include "Support.h"
#include "VolumeControl.h"

// Declared for Start, which passes a filtered copy of it to the private sound server.
extern char** environ;

namespace sv {
namespace {

using namespace std::chrono_literals;

// Adds -s with PULSE_SERVER when set, so pactl talks to the same server as the mixer; 2>&1 folds
// errors into the returned text.
std::string Pactl(const std::string& arguments) {
  const char* server = std::getenv("PULSE_SERVER");
  return test::Run("pactl" + (server ? " -s '" + std::string(server) + "'" : std::string()) + " " +
                   arguments + " 2>&1");
}

// The raw volume of each channel of the default sink.
std::vector<long> SinkVolumes() {
  std::vector<long> volumes;
  const std::string text = Pactl("get-sink-volume @DEFAULT_SINK@");
  // Each channel appears as 'NAME: RAW / PERCENT / dB'; the capture is the raw value, one per
  // channel in pactl's order.
  static const std::regex channel(": (\\d+) /");
  for (std::sregex_iterator it(text.begin(), text.end(), channel), end; it != end; ++it) {
    volumes.push_back(std::stol((*it)[1].str()));
  }
  return volumes;
}

// Matches only when the output begins with 'Mute: yes', so an error text reads as not muted.
bool SinkMuted() { return Pactl("get-sink-mute @DEFAULT_SINK@").find("Mute: yes") == 0; }

class PulseMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run under scripts/with-test-services.sh";
    Pactl("set-sink-mute @DEFAULT_SINK@ 0");
  }
  void TearDown() override {
    Pactl("set-sink-volume @DEFAULT_SINK@ 65536");
    Pactl("set-sink-mute @DEFAULT_SINK@ 0");
  }

  PulseMixer mixer;
  VolumeControl volume{mixer};
};

TEST_F(PulseMixerTest, VolumeStepsChangeTheDefaultSink) {
  // Server volumes run to 65536 (100%), ours to 65535: values map linearly and round.
  enum Step { Up, Down };
  struct Case {
    std::string before;  // as pactl sets it
    Step step;
    std::vector<long> after;
  };
  // Down steps stop at 0: 2000 reads as 2000, and 2000 - 3276 clamps to 0. A result goes back to
  // the server's scale, e.g. 3276 * 65536 / 65535 rounds to 3276.
  const Case cases[] = {
      {"0", Up, {3276, 3276}},
      {"32768", Up, {36045, 36045}},    // 32768 reads as 32768, + 3276 = 36044
      {"65536", Up, {65536, 65536}},    // stays at the top
      {"98304", Down, {62260, 62260}},  // above 100% reads as 65535, - 3276 = 62259
      {"2000", Down, {0, 0}},
      {"10000 50000", Up, {13276, 13276}},  // the first channel counts; both are written
  };
  volume.OpenMixer();
  for (const auto& c : cases) {
    Pactl("set-sink-volume @DEFAULT_SINK@ " + c.before);
    c.step == Up ? volume.VolumeUp() : volume.VolumeDown();
    EXPECT_EQ(SinkVolumes(), c.after) << c.before << (c.step == Up ? " up" : " down");
  }
}

TEST_F(PulseMixerTest, OpeningReadsTheCurrentVolume) {
  Pactl("set-sink-volume @DEFAULT_SINK@ 32768");
  volume.OpenMixer();
  // 32768 * 65535 / 65536 is 32767.5, which rounds up to 32768.
  EXPECT_EQ(volume.CurrentVolume(), 32768);
}

TEST_F(PulseMixerTest, MuteToggles) {
  volume.OpenMixer();
  volume.ToggleMute();
  EXPECT_TRUE(SinkMuted());
  volume.ToggleMute();
  EXPECT_FALSE(SinkMuted());
}

TEST_F(PulseMixerTest, TheSpeakersAreWhicheverSinkIsTheDefaultNow) {
  volume.OpenMixer();
  const std::string original = Pactl("get-default-sink");
  // pactl prints the new module's index on its first line; it is needed to unload the module
  // again.
  const std::string module = Pactl("load-module module-null-sink sink_name=second");
  Pactl("set-default-sink second");
  Pactl("set-sink-volume second 0");
  const std::string defaultSink = Pactl("get-default-sink");
  volume.VolumeUp();
  const std::vector<long> volumes = SinkVolumes();
  // Default sink and module are put back before the assertions, so a failure does not leave the
  // second sink in place for later tests.
  Pactl("set-default-sink " + original.substr(0, original.find('\n')));
  Pactl("unload-module " + module.substr(0, module.find('\n')));

  ASSERT_EQ(defaultSink, "second\n");
  EXPECT_EQ(volumes, (std::vector<long>{3276, 3276}));
}

TEST_F(PulseMixerTest, WithoutASoundServerStepsDoNothing) {
  Pactl("set-sink-volume @DEFAULT_SINK@ 32768");
  const std::string server = std::getenv("PULSE_SERVER");
  // Each connection attempt now fails; the real value is restored before the checks so Pactl
  // reaches the test server again.
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
  PulseMixer absent;
  VolumeControl steps{absent};
  // Open is called directly to see its error; the VolumeControl calls after it must then change
  // nothing.
  const Result<void> opened = absent.Open();
  steps.OpenMixer();
  steps.VolumeUp();
  steps.ToggleMute();
  setenv("PULSE_SERVER", server.c_str(), 1);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message.rfind("cannot connect to the sound server: ", 0), 0u)
      << opened.error().message;
  EXPECT_FALSE(absent.LineByComponentType(kSpeakersComponent));
  // The sink still holds the 32768 set before, unmuted: the failed mixer wrote nothing.
  EXPECT_EQ(SinkVolumes(), (std::vector<long>{32768, 32768}));
  EXPECT_FALSE(SinkMuted());
}

// A sound server of the test's own in a private runtime directory, started and stopped by the
// test as a user's session would; PULSE_SERVER names it while the object lives.
class PrivateSoundServer {
 public:
  PrivateSoundServer() {
    char pattern[] = "/tmp/sv-pulse-test.XXXXXX";
    if (mkdtemp(pattern) != nullptr) directory_ = pattern;
    mkdir((directory_ + "/runtime").c_str(), 0700);
    mkdir((directory_ + "/home").c_str(), 0700);
    // Kept so the destructor can put it back, or unset the variable if there was none.
    if (const char* old = std::getenv("PULSE_SERVER")) previous_ = old;
    // The path where a server with this XDG_RUNTIME_DIR makes its native socket, so Pactl and any
    // PulseMixer made now reach this server.
    setenv("PULSE_SERVER", ("unix:" + directory_ + "/runtime/pulse/native").c_str(), 1);
  }
  ~PrivateSoundServer() {
    Stop();
    previous_.empty() ? unsetenv("PULSE_SERVER") : setenv("PULSE_SERVER", previous_.c_str(), 1);
    test::Run("rm -rf '" + directory_ + "'");
  }

  // Starts the server and waits until it answers.
  bool Start() {
    // The server gets private XDG_RUNTIME_DIR and HOME in place of the inherited ones, and no
    // DISPLAY; every other variable is copied.
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + directory_ + "/runtime",
                                         "HOME=" + directory_ + "/home"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      if (!text.starts_with("DISPLAY=") && !text.starts_with("XDG_RUNTIME_DIR=") &&
          !text.starts_with("HOME=")) {
        environment.emplace_back(text);
      }
    }
    std::vector<char*> envp;
    // envp and argv point into the strings of environment and arguments, which must live until
    // posix_spawnp returns.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // -n skips the default configuration script, so only the null sink and the unix socket
    // protocol are loaded; exit-idle-time=-1 and --disallow-exit keep the server running until
    // Stop.
    std::vector<std::string> arguments{"pulseaudio",
                                       "--daemonize=no",
                                       "--system=false",
                                       "--exit-idle-time=-1",
                                       "--disallow-exit",
                                       "-n",
                                       "--load=module-null-sink",
                                       "--load=module-native-protocol-unix"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = directory_ + "/pulseaudio.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in order in the child: stdout is opened on the log first, then stderr is
    // made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned =
        posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = 0;
      return false;
    }
    // The server is ready once pactl info through PULSE_SERVER prints its Server Name, which may
    // take up to 15 seconds.
    return test::WaitUntil([] { return Pactl("info").find("Server Name:") != std::string::npos; },
                           15s);
  }

  // SIGTERM then waitpid reaps the server, so it has ended before a restart makes a new one on the
  // same socket path.
  void Stop() {
    // pid_ 0 means nothing runs, so Stop after a failed start, or a second Stop, does nothing.
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  std::string directory_;
  std::string previous_;
  pid_t pid_ = 0;
};

TEST(PulseMixerLateServer, IsReachedOnTheNextKeyOnceItRunsAndAgainAfterARestart) {
  ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run under scripts/with-test-services.sh";
  PrivateSoundServer server;
  std::chrono::steady_clock::time_point now{};
  PulseMixer mixer;
  // The injected clock stays at its epoch until the test moves it, so the mixer sees time pass
  // only where the test says.
  VolumeControl volume{mixer, [&] { return now; }};
  volume.OpenMixer();  // the agent starts before the sound server
  // PULSE_SERVER names the private server, not yet started, so opening fails and the problem is
  // kept.
  ASSERT_TRUE(volume.MixerProblem().has_value());
  EXPECT_EQ(volume.MixerProblem()->rfind("cannot connect to the sound server: ", 0), 0u)
      << *volume.MixerProblem();

  ASSERT_TRUE(server.Start());
  Pactl("set-sink-volume @DEFAULT_SINK@ 0");
  // Moved on before each key so the step sees a second pass since the last attempt.
  now += 1s;
  volume.VolumeUp();
  EXPECT_EQ(SinkVolumes(), (std::vector<long>{3276, 3276}));

  // The restarted server is a new process on the same socket; the next key must reach it.
  server.Stop();  // restarted between two keys
  ASSERT_TRUE(server.Start());
  Pactl("set-sink-volume @DEFAULT_SINK@ 0");
  now += 1s;
  volume.VolumeUp();
  EXPECT_EQ(SinkVolumes(), (std::vector<long>{3276, 3276}));
  volume.ToggleMute();
  EXPECT_TRUE(SinkMuted());
}

}  // namespace
}  // namespace sv
