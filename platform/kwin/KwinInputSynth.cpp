/*
 * Turns the agent's key records, button events and pointer moves into KWin fake-input requests on
 * the shared connection. Key records go through the current keymap to a Linux key code plus
 * modifiers. The code each virtual key went down with is kept in pressedWith_ and mirrored in the
 * shared held bitset that the keyboard state reads. Each public method returns at once when KWin
 * gave no fake input or the connection is broken, and flushes after sending.
 */
#include "KwinInputSynth.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>

#include "fake-input-client.h"

namespace sv {

namespace {

constexpr std::uint32_t kReleased = 0;
constexpr std::uint32_t kPressed = 1;

}  // namespace

KwinInputSynth::KwinInputSynth(std::shared_ptr<KwinConnection> connection,
                               std::shared_ptr<KwinHeldKeys> held)
    : kwin_(std::move(connection)), held_(std::move(held)) {
  const Rect layout = kwin_->Layout();
  // Before any move the cursor is the layout's middle. With no output known the layout is empty,
  // and this gives its top-left corner.
  cursor_ = {layout.left + layout.width / 2, layout.top + layout.height / 2};
}

KwinInputSynth::~KwinInputSynth() {
  // Nothing stays held down after the agent ends.
  for (std::uint32_t& code : pressedWith_) {
    // Releases use the stored codes rather than the keymap, so they always match what went down.
    if (code != 0) Key(code, false);
    code = 0;
  }
  held_->reset();
  kwin_->Flush();
}

void KwinInputSynth::Key(std::uint32_t code, bool press) {
  org_kde_kwin_fake_input_keyboard_key(kwin_->fakeInput(), code, press ? kPressed : kReleased);
}

void KwinInputSynth::SendKeys(std::span<const KeyRecord> records) {
  if (kwin_->fakeInput() == nullptr || kwin_->Broken()) return;
  kwin_->Dispatch();  // a keymap changed since
  const auto keymap = kwin_->keymap();
  for (const KeyRecord& record : records) {
    // Virtual key 0 is not a key and is skipped.
    if (record.virtualKey == 0) continue;
    std::uint32_t& pressedWith = pressedWith_[record.virtualKey];
    if (record.release) {
      // Releasing a key this object never pressed sends nothing.
      if (pressedWith == 0) continue;
      Key(pressedWith, false);
      pressedWith = 0;
      held_->reset(record.virtualKey);
      continue;
    }
    // Until a keymap arrives, presses are dropped, while the releases above still go out.
    if (keymap == nullptr) continue;
    const auto stroke = keymap->StrokeFor(record.virtualKey);
    if (!stroke) continue;
    // A modifier the records hold already stays as it is.
    std::vector<std::uint32_t> around;
    for (std::uint32_t modifier : stroke->modifiers) {
      if (std::ranges::find(pressedWith_, modifier) == pressedWith_.end()) {
        around.push_back(modifier);
      }
    }
    for (std::uint32_t modifier : around) Key(modifier, true);
    // For example, two presses of A with no release between them send A up and then A down, so the
    // compositor sees a new press.
    if (pressedWith != 0) Key(pressedWith, false);  // pressed again: a repeat
    Key(stroke->key, true);
    // Modifiers go up in reverse order after the key, so only the key stays held. Shift+a typed
    // for A leaves a held and Shift released.
    for (auto modifier = around.rbegin(); modifier != around.rend(); ++modifier) {
      Key(*modifier, false);
    }
    pressedWith = stroke->key;
    held_->set(record.virtualKey);
  }
  kwin_->Flush();
}

void KwinInputSynth::SendMouseButton(MouseButtonEvent event) {
  if (kwin_->fakeInput() == nullptr || kwin_->Broken()) return;
  // Any event other than LeftDown and LeftUp is treated as a right-button event.
  const bool left = event == MouseButtonEvent::LeftDown || event == MouseButtonEvent::LeftUp;
  const bool press = event == MouseButtonEvent::LeftDown || event == MouseButtonEvent::RightDown;
  org_kde_kwin_fake_input_button(
      kwin_->fakeInput(), left ? BTN_LEFT : BTN_RIGHT,
      press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  kwin_->Flush();
}

Point KwinInputSynth::CursorPosition() { return cursor_; }

void KwinInputSynth::SetCursorPosition(Point position) {
  if (kwin_->fakeInput() == nullptr || kwin_->Broken()) return;
  kwin_->Dispatch();  // outputs added or changed since
  const Rect layout = kwin_->Layout();
  // With no known output the move is dropped, and cursor_ keeps its value.
  if (layout.width <= 0 || layout.height <= 0) return;
  // The pointer can never be off the screen.
  const int x = std::clamp(position.x, layout.left, layout.left + layout.width - 1);
  const int y = std::clamp(position.y, layout.top, layout.top + layout.height - 1);
  org_kde_kwin_fake_input_pointer_motion_absolute(kwin_->fakeInput(), wl_fixed_from_int(x),
                                                  wl_fixed_from_int(y));
  kwin_->Flush();
  // cursor_ records the clamped point, so CursorPosition() reports where the pointer was sent, not
  // where it was asked to go.
  cursor_ = {x, y};
}

}  // namespace sv
