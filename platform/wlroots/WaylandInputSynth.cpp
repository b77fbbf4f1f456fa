#include "WaylandInputSynth.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>

#include "virtual-keyboard-v1-client.h"
#include "virtual-pointer-v1-client.h"

namespace sv {

namespace {

constexpr std::uint32_t kKeymapFormatXkbV1 = 1;
constexpr std::uint32_t kKeyReleased = 0;
constexpr std::uint32_t kKeyPressed = 1;
constexpr std::uint32_t kXkbOffset = 8;  // XKB key codes are the Linux ones plus 8

// The keymap in a sealed memory file, as the compositor maps it; -1 when it cannot be made.
int KeymapFile(const std::string& text) {
  const int fd = memfd_create("sonavista-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const std::size_t size = text.size() + 1;  // with its terminating NUL
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, text.c_str() + written, size - written);
    if (n <= 0) {
      close(fd);
      return -1;
    }
    written += static_cast<std::size_t>(n);
  }
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

}  // namespace

WaylandInputSynth::WaylandInputSynth(std::shared_ptr<WaylandConnection> connection,
                                     std::shared_ptr<const WaylandKeymap> keymap,
                                     std::shared_ptr<HeldKeys> held)
    : wayland_(std::move(connection)), keymap_(std::move(keymap)), held_(std::move(held)) {
  const Rect layout = wayland_->Layout();
  cursor_ = {layout.left + layout.width / 2, layout.top + layout.height / 2};
  if (!wayland_->status()) return;

  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context_ != nullptr) {
    xkbKeymap_ = xkb_keymap_new_from_string(context_, keymap_->Text().c_str(),
                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  if (xkbKeymap_ != nullptr) state_ = xkb_state_new(xkbKeymap_);
  const int fd = KeymapFile(keymap_->Text());
  if (fd >= 0) {
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(wayland_->keyboards(),
                                                                        wayland_->seat());
    zwp_virtual_keyboard_v1_keymap(keyboard_, kKeymapFormatXkbV1, fd,
                                   static_cast<std::uint32_t>(keymap_->Text().size() + 1));
    close(fd);
  }
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(wayland_->pointers(),
                                                                    wayland_->seat());
  wayland_->Roundtrip();
}

WaylandInputSynth::~WaylandInputSynth() {
  if (keyboard_ != nullptr) {
    // Nothing stays held down after the agent ends.
    for (int code = 0; code < 256; ++code) {
      if (!held_->test(code)) continue;
      if (auto key = keymap_->KeyCode(static_cast<std::uint8_t>(code))) {
        zwp_virtual_keyboard_v1_key(keyboard_, Now(), *key, kKeyReleased);
      }
    }
    held_->reset();
    zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    zwp_virtual_keyboard_v1_destroy(keyboard_);
  }
  if (pointer_ != nullptr) zwlr_virtual_pointer_v1_destroy(pointer_);
  wayland_->Flush();
  if (state_ != nullptr) xkb_state_unref(state_);
  if (xkbKeymap_ != nullptr) xkb_keymap_unref(xkbKeymap_);
  if (context_ != nullptr) xkb_context_unref(context_);
}

std::uint32_t WaylandInputSynth::Now() const {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void WaylandInputSynth::SendKeys(std::span<const KeyRecord> records) {
  if (keyboard_ == nullptr || wayland_->Broken()) return;
  for (const KeyRecord& record : records) {
    if (record.virtualKey == 0) continue;
    const auto key = keymap_->KeyCode(record.virtualKey);
    if (!key) continue;
    zwp_virtual_keyboard_v1_key(keyboard_, Now(), *key,
                                record.release ? kKeyReleased : kKeyPressed);
    held_->set(record.virtualKey, !record.release);
    if (state_ == nullptr) continue;
    const auto changed =
        xkb_state_update_key(state_, *key + kXkbOffset, record.release ? XKB_KEY_UP : XKB_KEY_DOWN);
    if (changed != 0) {
      zwp_virtual_keyboard_v1_modifiers(
          keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
          xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
          xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }
  }
  wayland_->Flush();
}

void WaylandInputSynth::SendMouseButton(MouseButtonEvent event) {
  if (pointer_ == nullptr || wayland_->Broken()) return;
  const bool left = event == MouseButtonEvent::LeftDown || event == MouseButtonEvent::LeftUp;
  const bool press = event == MouseButtonEvent::LeftDown || event == MouseButtonEvent::RightDown;
  zwlr_virtual_pointer_v1_button(
      pointer_, Now(), left ? BTN_LEFT : BTN_RIGHT,
      press ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  wayland_->Flush();
}

Point WaylandInputSynth::CursorPosition() { return cursor_; }

void WaylandInputSynth::SetCursorPosition(Point position) {
  if (pointer_ == nullptr || wayland_->Broken()) return;
  wayland_->Dispatch();  // outputs added or changed since
  const Rect layout = wayland_->Layout();
  if (layout.width <= 0 || layout.height <= 0) return;
  // The compositor maps the extent onto the whole layout: positions are clamped to it here, as
  // the pointer can never be off the screen.
  const int x = std::clamp(position.x, layout.left, layout.left + layout.width - 1);
  const int y = std::clamp(position.y, layout.top, layout.top + layout.height - 1);
  zwlr_virtual_pointer_v1_motion_absolute(
      pointer_, Now(), static_cast<std::uint32_t>(x - layout.left),
      static_cast<std::uint32_t>(y - layout.top), static_cast<std::uint32_t>(layout.width),
      static_cast<std::uint32_t>(layout.height));
  zwlr_virtual_pointer_v1_frame(pointer_);
  wayland_->Flush();
  cursor_ = {x, y};
}

}  // namespace sv
