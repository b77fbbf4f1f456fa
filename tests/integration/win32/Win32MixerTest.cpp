#include <gtest/gtest.h>

#include "Win32Mixer.h"

namespace sv {
namespace {

// Wine's endpoint volume mutes, but neither counts nor sets the channels' levels: there the
// volume control must fail rather than make values up; the levels are checked on Windows only.
class Win32MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = mixer.Open();
    if (!opened) GTEST_SKIP() << "no sound output here: " << opened.error().message;
  }
  Win32Mixer mixer;
};

TEST_F(Win32MixerTest, OffersOnlyTheSpeakersLineAndItsTwoControls) {
  EXPECT_TRUE(mixer.IsOpen());
  EXPECT_FALSE(mixer.LineByComponentType(kSpeakersComponent + 1));
  EXPECT_FALSE(mixer.DestinationLine(1));
  EXPECT_FALSE(mixer.LineControl(7, kVolumeControlType));
  EXPECT_FALSE(mixer.LineControl(0, 0x12345678));
  EXPECT_EQ(mixer.LineControl(0, kMuteControlType)->controlType, kMuteControlType);
  EXPECT_FALSE(mixer.ControlValues(9, 1));
  EXPECT_FALSE(mixer.SetControlValue(9, 1));
}

TEST_F(Win32MixerTest, MuteGoesOnAndOff) {
  const auto mute = mixer.LineControl(0, kMuteControlType);
  ASSERT_TRUE(mute);
  const auto before = mixer.ControlValues(mute->controlId, 1);
  ASSERT_TRUE(before);
  for (std::int32_t value : {1, 0, 1}) {
    ASSERT_TRUE(mixer.SetControlValue(mute->controlId, value));
    EXPECT_EQ(mixer.ControlValues(mute->controlId, 1), std::vector<std::int32_t>{value});
  }
  EXPECT_TRUE(mixer.SetControlValue(mute->controlId, before->front()));
}

TEST_F(Win32MixerTest, TheVolumeIsSetOnEveryChannelOrFailsWhole) {
  const auto volume = mixer.LineControl(0, kVolumeControlType);
  ASSERT_TRUE(volume);
  const auto line = mixer.LineByComponentType(kSpeakersComponent);
  if (!line) {
    // Wine: no channels to count, so nothing to read or set.
    EXPECT_FALSE(mixer.ControlValues(volume->controlId, 2));
    EXPECT_FALSE(mixer.SetControlValue(volume->controlId, 30000));
    return;
  }
  const auto before = mixer.ControlValues(volume->controlId, line->channels);
  ASSERT_TRUE(before);
  ASSERT_TRUE(mixer.SetControlValue(volume->controlId, 30000));
  EXPECT_EQ(mixer.ControlValues(volume->controlId, line->channels),
            std::vector<std::int32_t>(line->channels, 30000));
  EXPECT_TRUE(mixer.SetControlValue(volume->controlId, before->front()));
}

}  // namespace
}  // namespace sv
