#pragma once

#include <string>

#include "AgentDialogs.h"
#include "Platform.h"

namespace sv {

class Agent;

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kOlive{128, 128, 0};
inline constexpr Colour kAboutBackground{255, 240, 224};

struct AboutLabel {
  std::string text;
  Rect rect;
  Colour colour = kBlack;
  bool visible = true;
};

// frmAbout's contents, at 96 dots per inch; the defaults are the window as designed, before
// its load.
struct AboutForm {
  std::string title = "About";
  Size client{300, 185};
  Colour background{240, 240, 240};
  Rect picAppIcon{16, 16, 32, 32};
  AboutLabel lblAppName{"Application Name", {72, 16, 177, 17}};
  AboutLabel label1{"Quillon Technology Limited", {72, 48, 177, 17}};
  AboutLabel lblAppVersion{"Program Version", {72, 80, 97, 17}, kBlue};
  AboutLabel lblProgramVersionValue{"", {168, 80, 89, 17}};
  AboutLabel lblReceiverVersion{"Receiver Version", {72, 100, 185, 17}, kRed};
  AboutLabel lblReceiverVersionValue{"", {176, 104, 73, 17}};
  AboutLabel lblTotalMemory{"Total Memory", {24, 133, 121, 17}, kOlive};
  AboutLabel lblAvailableMemory{"Available", {24, 152, 129, 17}, kOlive};
  AboutLabel cmdOk{"&Ok", {192, 136, 89, 25}};  // the default button
};

struct ProgramVersion {
  int major = 0;
  int minor = 0;
  int revision = 0;
};

// The agent's own version, as the build names it.
ProgramVersion AgentVersion();

// The window of frmAbout: fixed border, no close box.
class AboutView : public DialogView {
 public:
  // Shows these contents (with the program icon) in the window, not shown yet.
  virtual void Present(const AboutForm& form) = 0;
};

// The About window: its contents, computed once at load, and its placement.
class AboutPresenter {
 public:
  // `active` is the active agent window, which the presenter sets while its window is shown.
  AboutPresenter(Platform& platform, AboutView& view, AgentWindow& active,
                 ProgramVersion version = AgentVersion());

  void Attach(Agent& agent);

  // Loads the window and shows it modally; returns when it has closed. The gate is ShowAbout's.
  void Show();

  void Form_Load();
  void cmdOk_Click();
  // Every way of closing the window ends here.
  void Form_Unload();

  bool Loaded() const { return view_.Loaded(); }
  void Unload() { view_.Unload(); }
  void BringToFront() { view_.BringToFront(); }

  // The contents of the last load.
  const AboutForm& form() const { return form_; }

 private:
  Platform& platform_;
  AboutView& view_;
  AgentWindow& active_;
  ProgramVersion version_;
  Agent* agent_ = nullptr;
  AboutForm form_;
};

}  // namespace sv
