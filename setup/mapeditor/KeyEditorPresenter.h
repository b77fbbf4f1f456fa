#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "KeyEditorHost.h"
#include "KeyPresses.h"
#include "KeyboardState.h"

namespace sv {

// The shift state of a key event: the held modifiers added together.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// What the key editor shows.
struct KeyEditorForm {
  std::string title;
  KeyEditorTarget target;
  std::string capture;  // label1: the capture as text, "CTRL- SHIFT- A"
};

// The key editor (Editor): modal, fixed single border, no minimise, maximise or close button.
class KeyEditorView {
 public:
  virtual ~KeyEditorView() = default;

  virtual void Present(const KeyEditorForm& form) = 0;
  // Closes the dialog (which asks Form_QueryUnload first).
  virtual void Unload() = 0;
};

// The key editor's state and behaviour: it captures a key with any of Ctrl, Shift and Alt by
// polling the keyboard 20 times a second, never taking typed characters, and Apply encodes the
// capture into an action code for the host's selected button.
class KeyEditorPresenter {
 public:
  // `keyNames` names the captured keys; the key events passed in are the only view of the keys.
  KeyEditorPresenter(const KeyboardState& keyNames, KeyEditorHost& host, KeyEditorView& view,
                     KeyEditorTarget target);

  void Form_Load();

  // Each 50 ms: captures the keys pressed since the previous poll.
  void PollKeys();
  // A key went down or up (with the shift state of the event). A press the poll never saw,
  // released before the next poll, is captured when its key goes up.
  void KeyDown(std::uint8_t virtualKey, int mask);
  void KeyUp(std::uint8_t virtualKey, int mask);
  // A character typed (with the shift state of its key event): never shown; a digit typed with
  // no modifier but Shift captures its key.
  void CharacterTyped(char32_t character, int mask);

  // The action code of the current capture: the modifiers its text names and the captured key.
  std::string EncodeCapture() const;

  void Cmd_app_Click();
  void Cmd_Del_Click();
  // Every way of closing the dialog ends here: true only after Apply or Cancel.
  bool Form_QueryUnload() const { return !closeGuard_; }

  const KeyEditorForm& form() const { return form_; }
  const std::string& capturedKey() const { return capturedKey_; }  // Label13
  bool shift() const { return shift_; }
  bool ctrl() const { return ctrl_; }
  bool alt() const { return alt_; }

 private:
  void SetModifierFlags(int mask);
  void Capture(std::uint8_t virtualKey, std::string text);
  void ClearCapture();
  void Close();
  void Refresh() { view_.Present(form_); }

  const KeyboardState& keyNames_;
  KeyEditorHost& host_;
  KeyEditorView& view_;
  KeyEditorForm form_;
  KeyPresses keys_;
  std::string capturedKey_;
  bool shift_ = false;
  bool ctrl_ = false;
  bool alt_ = false;
  bool closeGuard_ = false;
};

}  // namespace sv
