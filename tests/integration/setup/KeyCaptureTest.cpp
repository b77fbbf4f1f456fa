// The key editor dialog on the private X display (run under scripts/with-test-services.sh), fed
// real key events through XTest as a keyboard sends them: what its capture box shows and what
// Apply writes, for the chords users press, in every order, held and tapped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../QtEvents.h"
#include "KeyEditorDialog.h"
#include "SimKeyboard.h"
#include "XTestKeyboard.h"

namespace sv {
namespace {

class RecordingHost final : public KeyEditorHost {
 public:
  void SaveMapFile(std::string_view code) override { saved.emplace_back(code); }
  void ShowCaptureInRow(std::string_view) override {}
  std::vector<std::string> saved;
};

// Counts what reached the capture box (which takes every key event): releases, repeated
// presses, and the dialog's polls.
class Witness final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      const bool repeat = static_cast<QKeyEvent*>(event)->isAutoRepeat();
      if (repeat && event->type() == QEvent::KeyPress) ++repeats;
      if (!repeat && event->type() == QEvent::KeyRelease) ++releases;
    }
    return false;
  }
  int releases = 0;
  int repeats = 0;
  int polls = 0;
};

class KeyCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keyboard_.open()) << "no X display";
    Open();
  }

  void Open() {
    dialog_.reset();
    host_ = RecordingHost();
    witness_ = std::make_unique<Witness>();
    dialog_ = std::make_unique<KeyEditorDialog>(names_, host_,
                                                KeyEditorTarget{"Player", "Play", ""}, nullptr);
    dialog_->label1().installEventFilter(witness_.get());
    auto* poll = dialog_->findChild<QTimer*>();
    ASSERT_NE(poll, nullptr);
    QObject::connect(poll, &QTimer::timeout, witness_.get(), [w = witness_.get()] { ++w->polls; });
    dialog_->show();
    dialog_->activateWindow();
    ASSERT_TRUE(test::ProcessEventsUntil([&] {
      return dialog_->isActiveWindow() && dialog_->label1().hasFocus();
    })) << "the key editor did not get the keyboard";
  }

  // Waits until `releases` key releases in all have reached the dialog and a poll ran after.
  void AwaitReleasesAndAPoll(int releases) {
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return witness_->releases >= releases; }))
        << "only " << witness_->releases << " of " << releases << " key releases arrived";
    AwaitPoll();
  }
  void AwaitPoll() {
    const int polls = witness_->polls;
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return witness_->polls > polls; }));
  }

  // Waits for the box to show `capture` (the poll takes held keys within 50 ms).
  bool Shows(const std::string& capture) {
    return test::ProcessEventsUntil([&] { return Box() == capture; });
  }
  std::string Box() const { return dialog_->label1().text().toStdString(); }

  // What Apply writes, after the box was checked.
  std::string Apply() {
    dialog_->presenter().Cmd_App_Click();
    return host_.saved.empty() ? "(nothing)" : host_.saved.back();
  }

  // Holds `keys` down in order, waits for the capture, and lets go in the reverse order.
  void Chord(const std::vector<const char*>& keys, const std::string& capture) {
    const int releases = witness_->releases;
    for (const char* key : keys) {
      ASSERT_TRUE(keyboard_.Down(key)) << key;
      keyboard_.Flush();
    }
    EXPECT_TRUE(Shows(capture)) << "the box shows \"" << Box() << "\"";
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) keyboard_.Up(*key);
    keyboard_.Flush();
    AwaitReleasesAndAPoll(releases + static_cast<int>(keys.size()));
  }

  SimKeyboard names_;
  test::XTestKeyboard keyboard_;
  RecordingHost host_;
  std::unique_ptr<Witness> witness_;
  std::unique_ptr<KeyEditorDialog> dialog_;
};

TEST_F(KeyCaptureTest, CtrlShiftAndAltCountInEveryOrderWithEitherAltKey) {
  const std::vector<std::vector<const char*>> orders = {
      {"Control_L", "Shift_L", "Alt_L"}, {"Control_L", "Alt_L", "Shift_L"},
      {"Shift_L", "Control_L", "Alt_L"}, {"Shift_L", "Alt_L", "Control_L"},
      {"Alt_L", "Control_L", "Shift_L"}, {"Alt_L", "Shift_L", "Control_L"},
      {"Control_R", "Shift_R", "Alt_R"}, {"Shift_R", "Alt_R", "Control_R"},
  };
  for (std::vector<const char*> keys : orders) {
    SCOPED_TRACE(std::string(keys[0]) + ", " + keys[1] + ", " + keys[2]);
    keys.push_back("F5");
    Chord(keys, "CTRL- SHIFT- ALT- F5");
    EXPECT_EQ(Box(), "CTRL- SHIFT- ALT- F5");
    EXPECT_EQ(Apply(), "10111274");
    Open();
  }
}

TEST_F(KeyCaptureTest, ChordsAndTypedDigitsAreCapturedAsPressed) {
  struct Case {
    std::vector<const char*> keys;
    std::string capture;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{"Alt_L", "7"}, "ALT- 7", "00001237"},  // X11 gives Alt+7 the text "7"
      {{"Control_L", "7"}, "CTRL- 7", "00001137"},
      {{"Shift_L", "Alt_L", "7"}, "SHIFT- ALT- 7", "00101237"},
      {{"7"}, "7", "00000037"},
      {{"Shift_L", "Alt_L", "F5"}, "SHIFT- ALT- F5", "00101274"},
      {{"Control_L", "a"}, "CTRL- A", "00001141"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capture);
    Chord(c.keys, c.capture);
    EXPECT_EQ(Box(), c.capture);
    EXPECT_EQ(Apply(), c.code);
    Open();
  }
}

TEST_F(KeyCaptureTest, AHeldKeyKeepsItsCaptureThroughItsRepeats) {
  const auto [delay, interval] = keyboard_.SetRepeat(100, 20);
  for (const auto& [keys, capture, code] :
       {std::tuple{std::vector<const char*>{"F5"}, "F5", "00000074"},
        std::tuple{std::vector<const char*>{"Control_L", "F5"}, "CTRL- F5", "00001174"}}) {
    SCOPED_TRACE(capture);
    for (const char* key : keys) ASSERT_TRUE(keyboard_.Down(key)) << key;
    keyboard_.Flush();
    EXPECT_TRUE(Shows(capture)) << "the box shows \"" << Box() << "\"";
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return witness_->repeats >= 5; }))
        << "the display repeated no key";
    AwaitPoll();
    EXPECT_EQ(Box(), capture);
    const int releases = witness_->releases;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) keyboard_.Up(*key);
    keyboard_.Flush();
    AwaitReleasesAndAPoll(releases + static_cast<int>(keys.size()));
    EXPECT_EQ(Box(), capture);
    EXPECT_EQ(Apply(), code);
    Open();
  }
  keyboard_.SetRepeat(delay, interval);
}

TEST_F(KeyCaptureTest, AQuickTapBetweenTwoPollsIsCaptured) {
  const int releases = witness_->releases;
  keyboard_.Down("Control_L");
  keyboard_.Down("a");
  keyboard_.Up("a");
  keyboard_.Up("Control_L");
  keyboard_.Flush();
  AwaitReleasesAndAPoll(releases + 2);
  EXPECT_EQ(Box(), "CTRL- A");
  EXPECT_EQ(Apply(), "00001141");
}

TEST_F(KeyCaptureTest, CtrlLetGoBeforeTheKeyStillCounts) {
  // The order xdotool and hasty hands use; a poll comes between the two releases.
  const int releases = witness_->releases;
  ASSERT_TRUE(keyboard_.Down("Control_L"));
  ASSERT_TRUE(keyboard_.Down("a"));
  ASSERT_TRUE(keyboard_.Up("Control_L"));
  keyboard_.Flush();
  AwaitReleasesAndAPoll(releases + 1);
  ASSERT_TRUE(keyboard_.Up("a"));
  keyboard_.Flush();
  AwaitReleasesAndAPoll(releases + 2);
  EXPECT_EQ(Box(), "CTRL- A");
  EXPECT_EQ(Apply(), "00001141");
}

}  // namespace
}  // namespace sv

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  sv::test::TestApplication<QApplication>("KeyCaptureTest");
  return RUN_ALL_TESTS();
}
