#pragma once

#include <string_view>

namespace sv {

// Modal notices to the user.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A warning with one OK button; returns when the user has closed it. Ticks keep running.
  virtual void ShowWarning(std::string_view caption, std::string_view text) = 0;
};

}  // namespace sv
