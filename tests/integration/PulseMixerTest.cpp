// The volume steps through libpulse against a real sound server with a null sink (see
// scripts/with-test-services.sh), checked with pactl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "PulseMixer.h"
#include "Support.h"
#include "VolumeControl.h"

namespace sv {
namespace {

std::string Pactl(const std::string& arguments) {
  const char* server = std::getenv("PULSE_SERVER");
  return test::Run("pactl" + (server ? " -s '" + std::string(server) + "'" : std::string()) + " " +
                   arguments + " 2>&1");
}

// The raw volume of each channel of the default sink.
std::vector<long> SinkVolumes() {
  std::vector<long> volumes;
  const std::string text = Pactl("get-sink-volume @DEFAULT_SINK@");
  static const std::regex channel(": (\\d+) /");
  for (std::sregex_iterator it(text.begin(), text.end(), channel), end; it != end; ++it) {
    volumes.push_back(std::stol((*it)[1].str()));
  }
  return volumes;
}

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
  const std::string module = Pactl("load-module module-null-sink sink_name=second");
  Pactl("set-default-sink second");
  Pactl("set-sink-volume second 0");
  const std::string defaultSink = Pactl("get-default-sink");
  volume.VolumeUp();
  const std::vector<long> volumes = SinkVolumes();
  Pactl("set-default-sink " + original.substr(0, original.find('\n')));
  Pactl("unload-module " + module.substr(0, module.find('\n')));

  ASSERT_EQ(defaultSink, "second\n");
  EXPECT_EQ(volumes, (std::vector<long>{3276, 3276}));
}

TEST_F(PulseMixerTest, WithoutASoundServerStepsDoNothing) {
  Pactl("set-sink-volume @DEFAULT_SINK@ 32768");
  const std::string server = std::getenv("PULSE_SERVER");
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
  PulseMixer absent;
  VolumeControl steps{absent};
  const bool opened = absent.Open();
  steps.OpenMixer();
  steps.VolumeUp();
  steps.ToggleMute();
  setenv("PULSE_SERVER", server.c_str(), 1);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(absent.LineByComponentType(kSpeakersComponent));
  EXPECT_EQ(SinkVolumes(), (std::vector<long>{32768, 32768}));
  EXPECT_FALSE(SinkMuted());
}

}  // namespace
}  // namespace sv
