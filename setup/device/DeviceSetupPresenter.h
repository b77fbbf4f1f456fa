#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FormGeometry.h"
#include "SetupServices.h"
#include "SlotLists.h"

namespace sv {

inline constexpr std::string_view kInvalidDeviceFile = "Error !!!  Invalid Device file     ";
inline constexpr std::string_view kDeviceSetupNotSaved = "Error !!!  Device Setup Not Save     ";
inline constexpr std::string_view kProgramNotExecutable = "Program not executable";
inline constexpr int kSlotCount = 3;

struct SetupVersion {
  int major = 0;
  int minor = 0;
  int revision = 0;
};

// The setup tool's own version, as the build names it.
SetupVersion BuiltSetupVersion();

// "Sonavista - Device Setup V" and the version's numbers joined by ".".
std::string DeviceSetupTitle(SetupVersion version);

enum class FaceKind { Text, Icon };

// What a slot face (Cmd_App) shows: the icon box with the program's icon, or the caption.
struct SlotFaceLook {
  FaceKind kind = FaceKind::Text;
  std::optional<IconImage> icon;
  std::string caption;
  Rect captionRect;  // in the face
};

// What the window shows of one application slot.
struct SlotForm {
  std::vector<std::string> programs;  // cboAppList
  int selected = -1;                  // no selection
  std::string pathBox;                // label1
  SlotFaceLook face;
};

// What the Device Setup window shows.
struct DeviceSetupForm {
  std::string title;
  std::array<SlotForm, kSlotCount> appSlots;
  double knobLeft = 118;  // design pixels, window coordinates
  bool knobPressed = false;
  bool trackBorder = false;
};

// The Device Setup window (frmSetup): fixed single border, a minimise button, no maximise
// button.
class DeviceSetupView {
 public:
  virtual ~DeviceSetupView() = default;

  // Shows the form's state.
  virtual void Present(const DeviceSetupForm& form) = 0;
  // The outer size of the window, frame included where it is known.
  virtual Size FrameSize() = 0;
  virtual void MoveTo(Point topLeft) = 0;
  // cdlBrowse: a file dialog in `startDirectory` offering executables first, then all files.
  // The chosen file's full path, or nothing when the user cancels.
  virtual std::optional<std::string> BrowseForProgram(const std::string& startDirectory) = 0;
  // The map editor, modally; returns when it has closed.
  virtual void ShowEditor() = 0;
  // Asks the window to close: it closes when Form_QueryUnload allows it.
  virtual void Unload() = 0;
};

enum class MouseButton { Left, Right, Middle };

// The Device Setup window's state and behaviour: three application slots, the mouse speed
// slider, Ok, Cancel and OPEN.
class DeviceSetupPresenter {
 public:
  DeviceSetupPresenter(SetupServices& services, DeviceSetupView& view,
                       SetupVersion version = BuiltSetupVersion());

  // Loads the window: its lists from mapping.txt, its slots and speed from device.txt, and
  // places it in the screen's centre. False when the setup tool must end (a warning has been
  // shown).
  bool Form_Load();

  // The user (or SelectSlotProgram) chose entry `entry` of slot `slot`'s program list.
  void cboAppList_Click(int slot, int entry);
  // The user typed in the path box.
  void label1_Change(int slot, std::string text);
  void Cmd_Browse_Click(int slot);
  // LaunchSlotProgram: a click on the slot face, its icon box or its caption.
  void Cmd_App_Click(int slot);

  // The knob and the track; `pointerX` in design pixels, window coordinates.
  void Knob_MouseDown();
  void Knob_MouseMove(bool onlyLeftButtonHeld, double pointerX);
  void Knob_MouseUp();
  void Track_MouseDown(MouseButton button, double pointerX);
  void Track_MouseUp();

  void CMDOK_Click();
  void Cmd_cancel_Click();
  void cmd_edit_Click();
  // Every way of closing the window ends here: true when it may close.
  bool Form_QueryUnload();

  // Places the window, frame included where it is known, in the screen's centre.
  void CentreWindow();

  // A later start of the setup tool asked this one to come forward.
  void ComeForward();

  const DeviceSetupForm& form() const { return form_; }
  std::int32_t mouseSpeed() const { return mouseSpeed_; }
  const std::string& slotProgram(int slot) const { return slots_[Index(slot)].program; }
  const std::string& slotPath(int slot) const { return slots_[Index(slot)].path; }
  const SlotLists& lists(int slot) const { return lists_[Index(slot)]; }
  bool dragging() const { return dragging_; }

 private:
  struct SlotState {
    std::string program;
    std::string path;
  };
  static std::size_t Index(int slot) { return static_cast<std::size_t>(slot); }

  void FillSlotLists(int slot);
  // -1 for an invalid file, else the number of slots it filled (0 without a file).
  int ReadDeviceFile();
  void SetDefaultSlots();
  void SelectSlotProgram(int slot);
  int FindProgramEntry(const std::string& name, int slot) const;
  void SelectionMade(int slot);
  void CommitSlot(int slot);
  void PlaceSpeedKnob(std::int32_t speed);
  void SpeedFromKnob();
  void StepKnob(bool right);
  void Refresh() { view_.Present(form_); }

  SetupServices& services_;
  DeviceSetupView& view_;
  SetupVersion version_;
  DeviceSetupForm form_;
  std::array<SlotLists, kSlotCount> lists_;
  std::array<SlotState, kSlotCount> slots_;
  std::int32_t mouseSpeed_ = 5;
  bool loading_ = false;
  bool dragging_ = false;
  bool ended_ = false;  // the setup tool must end: a warning said why
};

}  // namespace sv
