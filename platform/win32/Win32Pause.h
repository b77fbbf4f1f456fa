#pragma once

#include "Pause.h"

namespace sv {

// Runs the thread's message loop for the time (MsgWaitForMultipleObjectsEx between messages). A
// WM_QUIT ends the pause early and is posted again, for the program's own loop to see.
class Win32Pause final : public Pause {
 public:
  void For(std::chrono::milliseconds time) override;
};

// Handles the messages that are there now, without waiting; false when one was WM_QUIT (posted
// again).
bool HandleWaitingMessages();

}  // namespace sv
