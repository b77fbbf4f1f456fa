/*
 * Drives the key editor presenter with no real window. RecordingHost keeps every saved code and
 * row text, and FakeKeyEditorView closes only when the presenter's Form_QueryUnload agrees. Tests
 * feed KeyDown and KeyUp calls with a modifier mask, sometimes CharacterTyped, then PollKeys. They
 * check the capture text, the hex key from capturedKey, and the eight-character code from
 * EncodeCapture or Cmd_App_Click. Each editor gets its view's presenter pointer and then
 * Form_Load. Table cases use a fresh CaseEditor, so captures and flags from earlier cases cannot
 * carry over.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "KeyEditorPresenter.h"
#include "MapEditorFixture.h"
#include "SimKeyboard.h"

namespace sv::testing {
namespace {

// Only the first three are modifiers: MaskOf gives Caps Lock, like every other key, no mask bit.
constexpr std::uint8_t kShift = 0x10, kCtrl = 0x11, kAlt = 0x12, kCapsLock = 0x14;

class RecordingHost final : public KeyEditorHost {
 public:
  // Both vectors record calls in order, so a test can check that each was made exactly once.
  void SaveMapFile(std::string_view code) override { saved.emplace_back(code); }
  void ShowCaptureInRow(std::string_view text) override { rowTexts.emplace_back(text); }
  std::vector<std::string> saved;
  std::vector<std::string> rowTexts;
};

class FakeKeyEditorView final : public KeyEditorView {
 public:
  void Present(const KeyEditorForm&) override { ++presented; }
  // Acts like a close request: the view counts as closed only if the presenter allows the unload.
  void Unload() override {
    if (presenter->Form_QueryUnload()) closed = true;
  }
  KeyEditorPresenter* presenter = nullptr;
  int presented = 0;
  bool closed = false;
};

// A key editor of its own, for one case of a table.
struct CaseEditor {
  // host and view are declared before editor, so both exist when the editor is built from them.
  // The empty braces give it an empty target.
  explicit CaseEditor(const SimKeyboard& keyboard) : editor(keyboard, host, view, {}) {
    view.presenter = &editor;
    editor.Form_Load();
  }
  RecordingHost host;
  FakeKeyEditorView view;
  KeyEditorPresenter editor;
};

class KeyEditorTest : public ::testing::Test {
 protected:
  KeyEditorTest() {
    view.presenter = &editor;
    editor.Form_Load();
  }

  // Presses the keys in order, each with the modifiers held before it, as the key events carry
  // them; a poll follows while all are held, then they are released in reverse order.
  void Chord(const std::vector<std::uint8_t>& keys) {
    // For {kCtrl, 'A'} this sends KeyDown(kCtrl, kCtrlMask) and then KeyDown('A', kCtrlMask). On
    // release, the bit is cleared before each KeyUp, so Ctrl goes up with mask 0.
    int mask = 0;
    for (std::uint8_t key : keys) {
      mask |= MaskOf(key);
      editor.KeyDown(key, mask);
    }
    // One poll runs while every key is held and another after all are released.
    editor.PollKeys();
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      mask &= ~MaskOf(*key);
      editor.KeyUp(*key, mask);
    }
    editor.PollKeys();
  }
  static int MaskOf(std::uint8_t key) {
    // Any key other than the three modifiers adds no bit to the mask.
    return key == kShift ? kShiftMask : key == kCtrl ? kCtrlMask : key == kAlt ? kAltMask : 0;
  }

  SimKeyboard keyboard;
  RecordingHost host;
  FakeKeyEditorView view;
  KeyEditorPresenter editor{keyboard, host, view, {"Player A", "Stop", "CTRL- P"}};
};

TEST_F(KeyEditorTest, OpensEmptyWithTheButtonItEdits) {
  EXPECT_EQ(editor.form().title, "Sonavista - Editor");
  EXPECT_EQ(editor.form().target.program, "Player A");
  EXPECT_EQ(editor.form().target.button, "Stop");
  EXPECT_EQ(editor.form().target.parameters, "CTRL- P");
  EXPECT_EQ(editor.form().capture, "");
  EXPECT_EQ(editor.capturedKey(), "");
  EXPECT_FALSE(editor.shift() || editor.ctrl() || editor.alt());
}

TEST_F(KeyEditorTest, CapturesChordsAndAppliesTheirCodes) {
  struct Case {
    std::vector<std::uint8_t> keys;
    std::string capture;
    std::string key;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{kCtrl, 'A'}, "CTRL- A", "41", "00001141"},
      {{kCtrl, kShift, kAlt, 0x74}, "CTRL- SHIFT- ALT- F5", "74", "10111274"},
      {{kShift, kCtrl, 'P'}, "CTRL- SHIFT- P", "50", "00101150"},
      {{kAlt, kShift, 0x1B}, "SHIFT- ALT- ESC", "1B", "0010121b"},
      {{kCtrl, kAlt, 0x2E}, "CTRL- ALT- DEL", "2E", "0011122e"},
      {{0x0D}, "ENTER", "D", "0000000d"},
      {{'7'}, "7", "37", "00000037"},
      {{kCtrl, 0xBA}, "CTRL- ;", "BA", "000011ba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capture);
    CaseEditor fresh(keyboard);
    // Binds the three members in declaration order: host, view, editor.
    auto& [caseHost, caseView, caseEditor] = fresh;
    int mask = 0;
    // The mask is built as in Chord, but the keys are never released. A single poll captures them.
    for (std::uint8_t key : c.keys) caseEditor.KeyDown(key, mask |= MaskOf(key));
    caseEditor.PollKeys();
    EXPECT_EQ(caseEditor.form().capture, c.capture);
    EXPECT_EQ(caseEditor.capturedKey(), c.key);
    // Apply must save exactly one code, show the capture in the row once, and close the view.
    caseEditor.Cmd_App_Click();
    EXPECT_EQ(caseHost.saved, (std::vector<std::string>{c.code}));
    EXPECT_EQ(caseHost.rowTexts, (std::vector<std::string>{c.capture}));
    EXPECT_TRUE(caseView.closed);
  }
}

TEST_F(KeyEditorTest, EncodeCaptureReadsTheModifierWordsOfTheTextAndTheCapturedKey) {
  Chord({kCtrl, kShift, 'A'});
  EXPECT_FALSE(editor.shift() || editor.ctrl() || editor.alt());  // released since
  // All flags are off by now, yet the code still carries Ctrl and Shift, taken from the words of
  // the capture text.
  EXPECT_EQ(editor.EncodeCapture(), "00101141");
}

TEST_F(KeyEditorTest, AnEmptiedBoxAppliesNoKey) {
  Chord({kCtrl, kShift, 'A'});
  editor.KeyDown(kCapsLock, 0);  // a key-down without modifiers empties the box
  EXPECT_EQ(editor.form().capture, "");
  EXPECT_EQ(editor.capturedKey(), "");
  editor.Cmd_App_Click();
  // An empty capture saves all zeros and leaves the row text blank.
  EXPECT_EQ(host.saved, (std::vector<std::string>{"00000000"}));
  EXPECT_EQ(host.rowTexts, (std::vector<std::string>{""}));
}

TEST_F(KeyEditorTest, ApplyWithNothingCapturedWritesNoAction) {
  editor.Cmd_App_Click();
  EXPECT_EQ(host.saved, (std::vector<std::string>{"00000000"}));
  EXPECT_EQ(host.rowTexts, (std::vector<std::string>{""}));
}

TEST_F(KeyEditorTest, LockKeysAndMouseButtonsAreNeverCaptured) {
  for (std::uint8_t key : {kCapsLock, std::uint8_t{0x90}, std::uint8_t{0x91}, std::uint8_t{0x01}}) {
    // Each listed key, chorded with Ctrl, leaves both the capture and the key empty.
    Chord({kCtrl, key});
    EXPECT_EQ(editor.form().capture, "") << int(key);
    EXPECT_EQ(editor.capturedKey(), "") << int(key);
  }
  Chord({'B'});
  EXPECT_EQ(editor.capturedKey(), "42");
  Chord({kCapsLock});
  EXPECT_EQ(editor.form().capture, "");  // its key-down emptied the box
  EXPECT_EQ(editor.capturedKey(), "");
}

TEST_F(KeyEditorTest, AHeldKeyIsCapturedOnceAndItsRepeatsChangeNothing) {
  for (int held : {0, kCtrlMask}) {
    SCOPED_TRACE(held);
    // The second pass reuses the same editor, so it starts from the F5 captured in the first pass.
    if (held) editor.KeyDown(kCtrl, held);
    editor.KeyDown(0x74, held);  // F5
    editor.PollKeys();
    const std::string capture = held ? "CTRL- F5" : "F5";
    EXPECT_EQ(editor.form().capture, capture);
    if (held) editor.KeyUp(kCtrl, 0);  // let go of Ctrl, F5 still held
    for (int repeat = 0; repeat < 3; ++repeat) {
      // The repeats carry mask 0 and must not turn "CTRL- F5" back into plain "F5".
      editor.KeyDown(0x74, 0);  // the system repeating the held key
      editor.PollKeys();
    }
    editor.KeyUp(0x74, 0);
    editor.PollKeys();
    EXPECT_EQ(editor.form().capture, capture);
    EXPECT_EQ(editor.capturedKey(), "74");
    EXPECT_EQ(editor.EncodeCapture(), held ? "00001174" : "00000074");
  }
}

TEST_F(KeyEditorTest, ATapBetweenTwoPollsIsCapturedWithTheModifiersHeldAtItsPress) {
  struct Case {
    std::vector<std::pair<std::uint8_t, bool>> events;  // key, down
    std::string capture;
    std::string code;
  };
  const std::vector<Case> cases = {
      {{{kCtrl, true}, {'A', true}, {'A', false}, {kCtrl, false}}, "CTRL- A", "00001141"},
      // Ctrl let go before the key: the press still had it.
      {{{kCtrl, true}, {'A', true}, {kCtrl, false}, {'A', false}}, "CTRL- A", "00001141"},
      {{{kShift, true}, {kAlt, true}, {0x74, true}, {0x74, false}, {kAlt, false}, {kShift, false}},
       "SHIFT- ALT- F5",
       "00101274"},
      {{{0x0D, true}, {0x0D, false}}, "ENTER", "0000000d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capture);
    CaseEditor fresh(keyboard);
    auto& [caseHost, caseView, caseEditor] = fresh;
    int mask = 0;
    for (const auto& [key, down] : c.events) {
      // The mask is updated before each event, so a modifier's own KeyUp already arrives without
      // its bit.
      mask = down ? mask | MaskOf(key) : mask & ~MaskOf(key);
      if (down) {
        caseEditor.KeyDown(key, mask);
      } else {
        caseEditor.KeyUp(key, mask);
      }
    }
    // No poll has run yet, so the capture was made from the events alone.
    EXPECT_EQ(caseEditor.form().capture, c.capture);
    caseEditor.PollKeys();  // finds nothing newly down: the capture stays
    EXPECT_EQ(caseEditor.form().capture, c.capture);
    EXPECT_EQ(caseEditor.EncodeCapture(), c.code);
  }
}

TEST_F(KeyEditorTest, AKeyWithoutModifiersAfterAChordReplacesItAndClearsTheFlags) {
  Chord({kCtrl, kAlt, 'X'});
  EXPECT_EQ(editor.form().capture, "CTRL- ALT- X");
  Chord({0x70});
  EXPECT_EQ(editor.form().capture, "F1");
  EXPECT_EQ(editor.capturedKey(), "70");
  EXPECT_FALSE(editor.shift() || editor.ctrl() || editor.alt());
  EXPECT_EQ(editor.EncodeCapture(), "00000070");
}

TEST_F(KeyEditorTest, ModifierFlagsFollowTheEventsExceptWithAllThreeHeld) {
  // The flags follow each event's mask until all three modifiers are held. Then Ctrl stays off
  // until a poll turns it on.
  editor.KeyDown(kShift, kShiftMask | kAltMask);
  EXPECT_TRUE(editor.shift() && editor.alt() && !editor.ctrl());
  editor.KeyDown(kCtrl, kShiftMask | kCtrlMask | kAltMask);
  EXPECT_TRUE(editor.shift() && editor.alt() && !editor.ctrl());
  editor.PollKeys();  // the poll turns flags on, never off
  EXPECT_TRUE(editor.shift() && editor.alt() && editor.ctrl());
  // Releasing Shift with Ctrl and Alt still held clears Shift alone.
  editor.KeyUp(kShift, kCtrlMask | kAltMask);
  EXPECT_TRUE(!editor.shift() && editor.alt() && editor.ctrl());
}

TEST_F(KeyEditorTest, ATypedDigitCapturesItsKeyButNeverEntersTheBox) {
  editor.KeyDown(0x65, 0);  // keypad 5
  editor.CharacterTyped(U'5', 0);
  EXPECT_EQ(editor.form().capture, "NUMERIC KEYPAD 5");
  EXPECT_EQ(editor.capturedKey(), "65");
  editor.PollKeys();  // the press is used up
  EXPECT_EQ(editor.form().capture, "NUMERIC KEYPAD 5");
  editor.KeyUp(0x65, 0);

  // A typed letter, unlike the keypad digit above, fills the box only at the next poll.
  editor.KeyDown('Q', 0);
  editor.CharacterTyped(U'q', 0);
  EXPECT_EQ(editor.form().capture, "");
  editor.PollKeys();
  EXPECT_EQ(editor.form().capture, "Q");
}

TEST_F(KeyEditorTest, AModifierLetGoBeforeThePollWhileTheKeyIsHeldStillCounts) {
  // As xdotool and hasty hands do: Ctrl up before A, the poll in between.
  editor.KeyDown(kCtrl, 0);
  editor.KeyDown('A', kCtrlMask);
  editor.KeyUp(kCtrl, 0);
  editor.PollKeys();
  EXPECT_EQ(editor.form().capture, "CTRL- A");
  editor.KeyUp('A', 0);
  editor.PollKeys();
  EXPECT_EQ(editor.form().capture, "CTRL- A");
  EXPECT_EQ(editor.EncodeCapture(), "00001141");
}

TEST_F(KeyEditorTest, ADigitTypedWithCtrlOrAltIsAChordNotATypedDigit) {
  for (const auto& [modifier, mask, capture] :
       {std::tuple{kAlt, kAltMask, "ALT- 7"}, std::tuple{kCtrl, kCtrlMask, "CTRL- 7"}}) {
    SCOPED_TRACE(capture);
    editor.KeyDown(modifier, mask);
    editor.KeyDown('7', mask);
    editor.CharacterTyped(U'7', mask);  // X11 gives Alt+7 the text "7"
    editor.PollKeys();
    EXPECT_EQ(editor.form().capture, capture);
    editor.KeyUp('7', mask);
    editor.KeyUp(modifier, 0);
  }
  EXPECT_EQ(editor.EncodeCapture(), "00001137");
}

TEST_F(KeyEditorTest, OnlyApplyAndCancelClose) {
  view.Unload();  // Alt+F4 or the window manager's close
  EXPECT_FALSE(view.closed);
  Chord({kCtrl, 'A'});
  // Cmd_Del_Click closes the view without saving anything, even though a chord was captured.
  editor.Cmd_Del_Click();
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(host.saved.empty());
  EXPECT_TRUE(host.rowTexts.empty());
}

}  // namespace
}  // namespace sv::testing
