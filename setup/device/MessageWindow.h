#pragma once

#include <QIcon>

#include "SetupServices.h"

namespace sv {

// frmMessage in Qt: a fixed dialog with a label and an Ok button in "MS Sans Serif" 8 points,
// shown modally over the active window.
class MessageWindow final : public MessageView {
 public:
  Size LabelSize(std::string_view text) override;
  void ShowModal(std::string_view title, std::string_view text,
                 const MessageLayout& layout) override;
};

}  // namespace sv
