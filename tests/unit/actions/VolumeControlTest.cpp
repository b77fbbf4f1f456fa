/*
 * Checks VolumeControl against a simulated mixer: each step moves the volume by 3276, which is
 * 65535 / 20 with the fraction dropped, starting from the value the mixer holds on its first
 * channel, kept within 0 to 65535 and written to every channel. Mute swaps 0 and 1. Later tests
 * cover a sound server that is absent or restarts, retried at most once a second on an injected
 * clock, and mixers whose controls, queries or sets fail.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "SimMixer.h"
#include "VolumeControl.h"

namespace sv {
namespace {

using Values = std::vector<std::int32_t>;

class VolumeControlTest : public ::testing::Test {
 protected:
  Values& Volume() { return mixer.Values(mixer.volumeControl); }
  Values& Mute() { return mixer.Values(mixer.muteControl); }

  SimMixer mixer;
  VolumeControl volume{mixer};
};

TEST_F(VolumeControlTest, StepsMoveByATwentiethAndStopAtTheEnds) {
  enum Step { Up, Down };
  struct Case {
    std::int32_t before;
    Step step;
    std::int32_t after;
  };
  // For example 62259 + 3276 lands exactly on 65535, 64000 + 3276 is cut to 65535, and 2000 - 3276
  // stops at 0.
  const Case cases[] = {
      {0, Up, 3276},      {30000, Up, 33276}, {62259, Up, 65535},
      {64000, Up, 65535}, {65535, Up, 65535}, {30000, Down, 26724},
      {3276, Down, 0},    {2000, Down, 0},    {0, Down, 0},
  };
  for (const auto& c : cases) {
    SimMixer fresh;
    VolumeControl control{fresh};
    control.OpenMixer();
    fresh.Values(fresh.volumeControl) = {c.before, c.before};
    c.step == Up ? control.VolumeUp() : control.VolumeDown();
    EXPECT_EQ(fresh.Values(fresh.volumeControl), (Values{c.after, c.after}))
        << c.before << (c.step == Up ? " up" : " down");
    EXPECT_EQ(control.CurrentVolume(), c.after);
  }
}

TEST_F(VolumeControlTest, TwentyStepsUpFromSilenceStopShortOfTheTop) {
  volume.OpenMixer();
  for (int i = 0; i < 20; ++i) volume.VolumeUp();
  // Twenty steps of 3276 give 65520, 15 short of the top; the next step is cut to 65535.
  EXPECT_EQ(Volume().front(), 65520);
  volume.VolumeUp();
  EXPECT_EQ(Volume().front(), 65535);
}

TEST_F(VolumeControlTest, ReadsTheFirstChannelAndWritesAllOfThem) {
  // The channels differ, yet only the first one, 1000, is read, and one step writes 4276 to both.
  Volume() = {1000, 50000};
  volume.OpenMixer();
  EXPECT_EQ(volume.CurrentVolume(), 1000);
  volume.VolumeUp();
  EXPECT_EQ(Volume(), (Values{4276, 4276}));
}

TEST_F(VolumeControlTest, EachStepStartsFromWhatTheMixerHoldsNow) {
  volume.OpenMixer();
  volume.VolumeUp();
  Volume() = {40000, 40000};  // another program changed it
  volume.VolumeDown();
  // The step reads 40000 rather than the 3276 written before: 40000 - 3276 = 36724.
  EXPECT_EQ(Volume().front(), 36724);
}

TEST_F(VolumeControlTest, MuteTogglesZeroAndOneAndWritesOtherValuesBackUnchanged) {
  struct Case {
    std::int32_t read;
    std::int32_t written;
  };
  // CurrentMute reports the value read before the toggle; only 0 and 1 are swapped.
  const Case cases[] = {{1, 0}, {0, 1}, {2, 2}, {-1, -1}};
  for (const auto& c : cases) {
    SimMixer fresh;
    VolumeControl control{fresh};
    control.OpenMixer();
    fresh.Values(fresh.muteControl) = {c.read, c.read};
    control.ToggleMute();
    EXPECT_EQ(fresh.Values(fresh.muteControl), (Values{c.written, c.written})) << c.read;
    EXPECT_EQ(control.CurrentMute(), c.read);
  }
}

TEST_F(VolumeControlTest, WithoutAMixerNothingChanges) {
  mixer.present = false;
  Volume() = {40000, 40000};
  Mute() = {0, 0};
  volume.OpenMixer();
  volume.VolumeUp();
  volume.VolumeDown();
  volume.ToggleMute();
  // Nothing is written when no mixer opens.
  EXPECT_EQ(Volume(), (Values{40000, 40000}));
  EXPECT_EQ(Mute(), (Values{0, 0}));
}

// A sound server that is not there at start-up, or goes away, is looked for again on a later
// step, at most once a second, on a clock the test moves.
class LateMixerTest : public VolumeControlTest {
 protected:
  void Step(void (VolumeControl::*step)(), std::chrono::milliseconds later) {
    now += later;
    (control.*step)();
  }

  // Starts at the clock's epoch; control reads this value through its clock, and Step advances it
  // before each call.
  std::chrono::steady_clock::time_point now{};
  VolumeControl control{mixer, [this] { return now; }};
};

TEST_F(LateMixerTest, AServerThatComesUpLaterIsReachedOnAKeyAtMostOnceASecond) {
  using namespace std::chrono_literals;
  mixer.present = false;
  control.OpenMixer();
  EXPECT_EQ(mixer.openAttempts, 1);
  EXPECT_EQ(control.MixerProblem(), "the sound server is not running");

  // Tries happen at 0 (OpenMixer), at 1.1 s and at 2.1 s; the calls at 0.5 s and 2.099 s come less
  // than a second after a try and are skipped, while a gap of exactly one second is enough.
  Step(&VolumeControl::VolumeUp, 500ms);  // too soon after start-up: not tried
  Step(&VolumeControl::VolumeUp, 600ms);  // tried; still nothing there
  Step(&VolumeControl::ToggleMute, 999ms);
  EXPECT_EQ(mixer.openAttempts, 2);

  mixer.present = true;
  Step(&VolumeControl::ToggleMute, 1ms);  // a second after the last try
  EXPECT_EQ(mixer.openAttempts, 3);
  EXPECT_EQ(Mute(), (Values{1, 1}));
  EXPECT_EQ(control.MixerProblem(), std::nullopt);
  Step(&VolumeControl::VolumeUp, 1ms);
  EXPECT_EQ(Volume(), (Values{3276, 3276}));
  EXPECT_EQ(mixer.openAttempts, 3);  // open: never again
}

TEST_F(LateMixerTest, AServerThatRestartsIsReachedAgainOnTheNextKey) {
  using namespace std::chrono_literals;
  control.OpenMixer();
  // The first key uses the connection OpenMixer made; after the restart the next key opens again
  // (attempt 2) and still applies its step, from 3276 to 6552.
  Step(&VolumeControl::VolumeUp, 10s);
  mixer.Restart();  // between two keys
  Step(&VolumeControl::VolumeUp, 10s);
  EXPECT_EQ(Volume(), (Values{6552, 6552}));
  EXPECT_EQ(mixer.openAttempts, 2);

  mixer.present = false;  // gone for a while
  // This key tries to reopen and fails (attempt 3); the first down step half a second later is
  // skipped, and the second, a full second after, opens (attempt 4) and applies.
  Step(&VolumeControl::VolumeUp, 10s);
  EXPECT_TRUE(control.MixerProblem().has_value());
  mixer.present = true;
  Step(&VolumeControl::VolumeDown, 500ms);  // within a second of the failed try
  EXPECT_EQ(Volume(), (Values{6552, 6552}));
  Step(&VolumeControl::VolumeDown, 500ms);
  EXPECT_EQ(Volume(), (Values{3276, 3276}));
  EXPECT_EQ(mixer.openAttempts, 4);
}

TEST_F(VolumeControlTest, WhenDestinationZeroIsNotTheSpeakersStepsStartFromTheKeptValues) {
  Volume() = {40000, 40000};
  Mute() = {1, 1};
  mixer.MakeFirstDestination(mixer.AddLine(/*headphones*/ 5, 2));
  volume.OpenMixer();
  // When the first destination is not the speakers, steps start from kept values of 0 rather than
  // the mixer's 40000 and 1, yet the writes still reach the speaker controls.
  EXPECT_EQ(volume.CurrentVolume(), 0);
  volume.VolumeUp();
  EXPECT_EQ(Volume(), (Values{3276, 3276}));
  volume.VolumeUp();
  EXPECT_EQ(Volume(), (Values{6552, 6552}));
  volume.ToggleMute();
  EXPECT_EQ(Mute(), (Values{1, 1}));  // written from the kept 0, not toggled from the mixer's 1
  EXPECT_EQ(volume.CurrentMute(), 0);
}

TEST_F(VolumeControlTest, AFailingValueQueryStartsTheStepFromZero) {
  Volume() = {40000, 40000};
  Mute() = {1, 1};
  volume.OpenMixer();
  EXPECT_EQ(volume.CurrentVolume(), 40000);
  mixer.failValueQueries = true;
  // With value queries failing, the step starts from 0 and writes 3276, and the mute toggle reads
  // 0 and writes 1.
  volume.VolumeUp();
  EXPECT_EQ(Volume(), (Values{3276, 3276}));
  volume.ToggleMute();
  EXPECT_EQ(Mute(), (Values{1, 1}));
}

TEST_F(VolumeControlTest, AFailingSetLeavesTheMixerAndTheNextStepRereadsIt) {
  Volume() = {40000, 40000};
  volume.OpenMixer();
  mixer.failSets = true;
  volume.VolumeUp();
  // A failed set leaves 40000 in place; the next step reads 40000 again and writes 43276 once sets
  // work.
  EXPECT_EQ(Volume(), (Values{40000, 40000}));
  mixer.failSets = false;
  volume.VolumeUp();
  EXPECT_EQ(Volume(), (Values{43276, 43276}));
}

TEST_F(VolumeControlTest, AStepWithoutItsControlWritesNowhere) {
  Volume() = {40000, 40000};
  volume.OpenMixer();
  mixer.RemoveControl(mixer.muteControl);
  // With the mute control gone the toggle writes nothing, not even to the volume control.
  volume.ToggleMute();
  EXPECT_EQ(Volume(), (Values{40000, 40000}));

  const auto mute = mixer.AddControl(mixer.speakersLine, kMuteControlType, 0);
  mixer.RemoveControl(mixer.volumeControl);
  // A new mute control on the speakers line is found by the next toggle, which writes 1 there;
  // VolumeUp, whose control is gone, leaves it alone.
  volume.ToggleMute();
  volume.VolumeUp();
  EXPECT_EQ(mixer.Values(mute), (Values{1, 1}));
}

}  // namespace
}  // namespace sv
