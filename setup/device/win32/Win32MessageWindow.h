#pragma once

#include <windows.h>

#include <functional>

#include "SetupServices.h"

namespace sv {

// frmMessage on Windows: a fixed dialog with a label and an Ok button in "MS Sans Serif"
// 8 points, shown modally over the active window.
class Win32MessageWindow final : public MessageView {
 public:
  enum Control { kLblMessage = 100, kCmdOk };

  Size LabelSize(std::string_view text) override;
  // The title's width in the desktop's caption font, with room for the frame's edges and icon.
  int TitleWidth(std::string_view title) override;
  void ShowModal(std::string_view title, std::string_view text,
                 const MessageLayout& layout) override;

  // Runs once the window stands on the screen, with its handle.
  std::function<void(HWND)> onShown;
};

}  // namespace sv
