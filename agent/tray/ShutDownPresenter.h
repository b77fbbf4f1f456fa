#pragma once

#include <functional>
#include <string_view>

#include "AgentDialogs.h"
#include "Platform.h"

namespace sv {

class Agent;

struct DialogLabel {
  std::string_view text;
  Rect rect;
};

// frmShutDown as designed, at 96 dots per inch; controls in tab order.
struct ShutDownForm {
  std::string_view title;
  Size client;
  DialogLabel txtShutDown;
  DialogLabel cmdCancel;
  DialogLabel cmdShutDown;  // the default button
};

inline constexpr ShutDownForm kShutDownForm{
    "Sonavista - Shut Down",
    {236, 85},
    {"Are you sure to shut down the computer ?", {16, 16, 217, 17}},
    {"Cancel", {152, 48, 65, 25}},
    {"Shut down", {72, 48, 65, 25}},
};

// The agent's message when the system refused or could not be asked; the reason follows.
inline constexpr std::string_view kNotShutDownMessage = "The computer could not be shut down: ";

// The window of frmShutDown: fixed border, no close box, deaf to Escape.
class ShutDownView : public DialogView {
 public:
  // Title, texts and the program icon; the window is not shown yet.
  virtual void Present(const ShutDownForm& form) = 0;
  // Keeps the window above all others that are not top-most, or puts it back among them.
  virtual void SetTopMost(bool topMost) = 0;
};

// The shut-down confirmation that the power key opens: state and behaviour of frmShutDown.
class ShutDownPresenter {
 public:
  // `active` is the active agent window, which the presenter sets while its window is shown;
  // `notice` takes the line that says why the computer was not shut down.
  ShutDownPresenter(Platform& platform, ShutDownView& view, AgentWindow& active,
                    std::function<void(std::string_view)> notice);

  void Attach(Agent& agent);

  // Loads the window, makes it top-most and shows it modally; returns when it has closed.
  void ShowShutDownConfirmation();

  void Form_Load();
  // The last step of the load, taken once the window is on the screen and its "Shut down"
  // button's screen rectangle is known: the cursor goes onto the button's centre.
  void PlaceCursor(Rect shutDownButtonOnScreen);
  // Stops the timer and asks the system to shut down. The window stays open and usable while the
  // answer is pending, and further clicks ask nothing more; a refusal starts the timer again and
  // shows kNotShutDownMessage with the system's reason in the agent's message box.
  void cmdShutDown_Click();
  void cmdCancel_Click();
  // Every way of closing the window ends here.
  void Form_QueryUnload();

  bool RequestPending() const { return requestPending_; }
  bool Loaded() const { return view_.Loaded(); }
  void Unload() { view_.Unload(); }
  void BringToFront() { view_.BringToFront(); }

 private:
  void Request(ShutDownKind kind);
  void NotShutDown(const Error& why);

  Platform& platform_;
  ShutDownView& view_;
  AgentWindow& active_;
  std::function<void(std::string_view)> notice_;
  Agent* agent_ = nullptr;
  bool requestPending_ = false;
};

}  // namespace sv
