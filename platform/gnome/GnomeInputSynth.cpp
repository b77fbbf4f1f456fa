#include "GnomeInputSynth.h"

#include <iostream>
#include <vector>

#include "VirtualKeys.h"

namespace sv {

namespace {

// The buttons as Clutter and as the kernel number them.
struct Button {
  std::uint32_t clutter;
  std::uint32_t evdev;
  bool pressed;
};

Button ButtonOf(MouseButtonEvent event) {
  constexpr std::uint32_t kLeft = 0x110, kRight = 0x111;  // BTN_LEFT, BTN_RIGHT
  switch (event) {
    case MouseButtonEvent::LeftDown:
      return {1, kLeft, true};
    case MouseButtonEvent::LeftUp:
      return {1, kLeft, false};
    case MouseButtonEvent::RightDown:
      return {3, kRight, true};
    case MouseButtonEvent::RightUp:
      return {3, kRight, false};
  }
  return {1, kLeft, false};
}

}  // namespace

GnomeInputSynth::GnomeInputSynth(std::shared_ptr<ShellExtension> shell,
                                 std::unique_ptr<RemoteDesktop> fallback,
                                 std::shared_ptr<GnomeHeldKeys> held)
    : shell_(std::move(shell)), fallback_(std::move(fallback)), held_(std::move(held)) {}

void GnomeInputSynth::Report(const Result<void>& result) {
  if (result) {
    reported_.clear();
    return;
  }
  if (result.error().message == reported_) return;
  reported_ = result.error().message;
  std::cerr << "key strokes and the mouse do not work: " << reported_ << '\n';
}

void GnomeInputSynth::SendKeys(std::span<const KeyRecord> records) {
  std::vector<KeysymEvent> keys;
  for (const KeyRecord& record : records) {
    const auto keysyms = KeysymsOfVirtualKey(record.virtualKey);
    if (!keysyms) continue;
    keys.push_back({keysyms->primary, !record.release});
    held_->set(record.virtualKey, !record.release);
  }
  if (keys.empty()) return;
  Report(shell_->Present() ? shell_->SendKeys(keys) : fallback_->SendKeys(keys));
}

void GnomeInputSynth::SendMouseButton(MouseButtonEvent event) {
  const Button button = ButtonOf(event);
  Report(shell_->Present() ? shell_->PointerButton(button.clutter, button.pressed)
                           : fallback_->PointerButton(button.evdev, button.pressed));
}

Point GnomeInputSynth::CursorPosition() {
  if (shell_->Present()) {
    auto position = shell_->PointerPosition();
    if (position) return *position;
  }
  return fallback_->PointerPosition();
}

void GnomeInputSynth::SetCursorPosition(Point position) {
  Report(shell_->Present() ? shell_->MovePointer(position) : fallback_->MovePointer(position));
}

}  // namespace sv
