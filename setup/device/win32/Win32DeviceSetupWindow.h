#pragma once

#include <windows.h>

#include <array>
#include <functional>

#include "DeviceSetupPresenter.h"
#include "Win32Dialog.h"

namespace sv {

// frmSetup on Windows, laid out in the design's pixels at the screen's scale; its presenter holds
// the state and the behaviour, the window shows it and passes the user's actions on.
class Win32DeviceSetupWindow final : public DeviceSetupView {
 public:
  // The controls' ids; the slots' are the first slot's plus the slot's number.
  enum Control {
    kCboAppList = 100,
    kLabel1 = 110,
    kCmdBrowse = 120,
    kCmdApp = 130,
    kTrack = 140,
    kKnob,
    kCmdEdit,
    kCmdOk,
    kCmdCancel,
    kCaptions = 200,
  };

  // `showEditor` shows the map editor modally over the window it is given; `programIcon` is the
  // setup tool's (SV_ICON_SETUP in its resources).
  Win32DeviceSetupWindow(SetupServices& services, HICON programIcon,
                         std::function<void(HWND owner)> showEditor);

  DeviceSetupPresenter& presenter() { return presenter_; }
  // Form_Load, then the window shows and runs until it closes; false when the setup tool must
  // end instead.
  bool Run();

  void Present(const DeviceSetupForm& form) override;
  Size FrameSize() override { return dialog_.FrameSize(); }
  void MoveTo(Point topLeft) override { dialog_.MoveTo(topLeft); }
  std::optional<std::string> BrowseForProgram(const std::string& startDirectory) override;
  void ShowEditor() override { showEditor_(dialog_.Handle()); }
  void Unload() override;

  Win32Dialog& dialog() { return dialog_; }
  // Runs once the window stands on the screen, with its handle.
  std::function<void(HWND)> onShown;

 private:
  void MakeSlot(int slot);
  void MakeSlider();
  void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawFace(int slot, const DRAWITEMSTRUCT& item);
  void Command(int id, int code);
  void Click(int id);
  // The pointer's x in design pixels of the window's client area, from a point in `control`.
  double DesignX(HWND control, LPARAM point) const;
  LRESULT KnobMessage(UINT message, WPARAM w, LPARAM l);
  LRESULT TrackMessage(UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK AreaProcedure(HWND area, UINT message, WPARAM w, LPARAM l);

  Win32Dialog dialog_;
  DeviceSetupPresenter presenter_;
  std::function<void(HWND)> showEditor_;
  std::array<SlotFaceLook, kSlotCount> faces_;
  bool knobPressed_ = false;
  bool trackBorder_ = false;
  bool presenting_ = false;  // edit boxes changed by Present tell the presenter nothing
};

}  // namespace sv
