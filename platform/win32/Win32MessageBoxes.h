#pragma once

#include "MessageBoxes.h"

namespace sv {

// MessageBoxW with the warning icon, in the foreground; the ticks' timer goes on inside its loop.
class Win32MessageBoxes final : public MessageBoxes {
 public:
  void ShowWarning(std::string_view caption, std::string_view text) override;
};

}  // namespace sv
