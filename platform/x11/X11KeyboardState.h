#pragma once

#include <array>
#include <chrono>
#include <memory>

#include "KeyboardState.h"
#include "X11Connection.h"

namespace sv {

// The keyboard as the X server sees it. A key's name is the character its key produces under
// the active layout group (letters upper-cased), or the keysym's name ("Escape", "F1") for keys
// that produce no character.
class X11KeyboardState final : public KeyboardState {
 public:
  explicit X11KeyboardState(std::shared_ptr<X11Connection> connection)
      : x_(std::move(connection)) {}

  std::string KeyName(std::uint8_t virtualKey) const override;
  bool IsKeyDown(std::uint8_t virtualKey) const override;

 private:
  std::shared_ptr<X11Connection> x_;
  // The key editor asks for every key 20 times a second: the keys held are asked for once per
  // few milliseconds (the connection keeps the mapping).
  mutable std::array<char, 32> keysDown_{};
  mutable std::chrono::steady_clock::time_point keysDownAt_{};
};

}  // namespace sv
