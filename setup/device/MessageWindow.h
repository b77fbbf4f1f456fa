#pragma once

#include <QIcon>

#include "SetupServices.h"

namespace sv {

// frmMessage in Qt: a fixed dialog with a label and an Ok button in "MS Sans Serif" 8 points,
// shown modally over the active window.
class MessageWindow final : public MessageView {
 public:
  Size LabelSize(std::string_view text) override;
  // The title's width in a bold face of the application's font, as window managers draw
  // titles, with room for the frame's icon and buttons.
  int TitleWidth(std::string_view title) override;
  void ShowModal(std::string_view title, std::string_view text,
                 const MessageLayout& layout) override;
};

}  // namespace sv
