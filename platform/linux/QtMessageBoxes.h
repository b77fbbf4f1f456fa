#pragma once

#include "MessageBoxes.h"

namespace sv {

// Qt's warning box: the exclamation icon, one OK button, the caption given.
class QtMessageBoxes final : public MessageBoxes {
 public:
  void ShowWarning(std::string_view caption, std::string_view text) override;
};

}  // namespace sv
