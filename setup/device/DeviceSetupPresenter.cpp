/*
 * Drives the Device Setup window. It keeps the form the view shows, each slot's chosen program and
 * path, the lists read from the map file and the mouse speed, and presents the form after each
 * handled event. Form_Load must run first: it fills each slot's program list, then reads the
 * device file or falls back to defaults, selecting each slot's program. A selection passes through
 * SelectionMade, which picks the path shown, and CommitSlot, which copies the path back into the
 * slot state and builds the face. OK writes the device file, and the window may close only once
 * that file exists.
 */
#include "DeviceSetupPresenter.h"

#include <algorithm>
#include <cctype>

#include "BuildVersion.h"
#include "DeviceFile.h"
#include "SlotFace.h"
#include "SpeedSlider.h"
#include "TextLines.h"

namespace sv {

namespace {

constexpr std::string_view kNoProgram = "None";
constexpr std::string_view kPathNotSet = "Not Set";

// The four-iterator std::equal requires equal lengths. The unsigned char casts keep bytes above
// 127 from reaching tolower as negative values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

SetupVersion BuiltSetupVersion() { return {SV_VERSION_MAJOR, SV_VERSION_MINOR, SV_VERSION_PATCH}; }

std::string DeviceSetupTitle(SetupVersion version) {
  // Example: version {2, 1, 0} gives "Sonavista - Device Setup V2.1.0". ComeForward searches for
  // this title.
  return "Sonavista - Device Setup V" + std::to_string(version.major) + "." +
         std::to_string(version.minor) + "." + std::to_string(version.revision);
}

DeviceSetupPresenter::DeviceSetupPresenter(SetupServices& services, DeviceSetupView& view,
                                           SetupVersion version)
    : services_(services), view_(view), version_(version) {}

bool DeviceSetupPresenter::Form_Load() {
  // While loading, SelectionMade keeps a path read from the file instead of the default.
  loading_ = true;
  services_.ComputeDisplayScale();
  form_.title = DeviceSetupTitle(version_);
  // The lists come first because SelectSlotProgram needs them.
  for (int slot = 0; slot < kSlotCount; ++slot) FillSlotLists(slot);

  const int filled = ReadDeviceFile();
  // SelectSlotProgram found a slot's list empty and has already shown its warning.
  if (ended_) return false;
  if (filled == -1) {
    services_.ShowWarning(kInvalidDeviceFile);
    return false;
  }
  // No device file: every slot gets the defaults and is then selected.
  if (filled == 0) {
    SetDefaultSlots();
    for (int slot = 0; slot < kSlotCount && !ended_; ++slot) SelectSlotProgram(slot);
    if (ended_) return false;
  }
  form_.trackBorder = false;
  loading_ = false;
  Refresh();
  CentreWindow();
  return true;
}

void DeviceSetupPresenter::CentreWindow() {
  view_.MoveTo(CentreOnScreen(services_.platform().desktop->Screen(), view_.FrameSize()));
}

void DeviceSetupPresenter::FillSlotLists(int slot) {
  // The map file is opened anew for each slot; without it the lists stay empty, which
  // SelectSlotProgram later reports.
  auto map = services_.OpenMapFile();
  lists_[Index(slot)] = map ? ReadSlotLists(*map, services_.programFilesDir()) : SlotLists{};
  form_.appSlots[Index(slot)].programs = lists_[Index(slot)].programs;
}

int DeviceSetupPresenter::ReadDeviceFile() {
  auto text = services_.OpenDeviceFile();
  if (!text) return 0;
  // At most kSlotCount pairs are asked for, matching the three slots filled below.
  auto setup = ParseDeviceFile(*text, {.maxPairs = kSlotCount, .negativeSpeedIsDefault = true});
  if (!setup) return -1;
  mouseSpeed_ = setup->mouseSpeed;
  PlaceSpeedKnob(mouseSpeed_);
  int filled = 0;
  for (const auto& program : setup->programs) {
    slots_[Index(filled)] = {program.name, program.path};
    SelectSlotProgram(filled);
    // Stops at the first slot whose list is empty; the count is what was filled before that.
    if (ended_) break;
    ++filled;
  }
  return filled;
}

void DeviceSetupPresenter::SetDefaultSlots() {
  for (auto& slot : slots_) slot = {std::string(kNoProgram), std::string(kPathNotSet)};
  mouseSpeed_ = 5;
}

void DeviceSetupPresenter::SelectSlotProgram(int slot) {
  // An empty list means the map file was missing: this warning ends the setup tool.
  if (form_.appSlots[Index(slot)].programs.empty()) {
    services_.ShowWarning(kMapFileMissing);
    ended_ = true;
    return;
  }
  const int entry = FindProgramEntry(slots_[Index(slot)].program, slot);
  // An unfound program selects entry 0.
  form_.appSlots[Index(slot)].selected = std::max(entry, 0);
  SelectionMade(slot);
}

int DeviceSetupPresenter::FindProgramEntry(const std::string& name, int slot) const {
  const auto& programs = form_.appSlots[Index(slot)].programs;
  // Searches from the last entry down to entry 1; entry 0 is never matched. Example: {"None",
  // "Editor", "Player"} with "Player" gives 2, and with "None" gives -1.
  for (std::size_t entry = programs.size(); entry-- > 1;) {
    if (programs[entry] == name) return static_cast<int>(entry);
  }
  return -1;
}

void DeviceSetupPresenter::cboAppList_Click(int slot, int entry) {
  SlotForm& shown = form_.appSlots[Index(slot)];
  // An out-of-range entry changes nothing.
  if (entry < 0 || static_cast<std::size_t>(entry) >= shown.programs.size()) return;
  shown.selected = entry;
  SelectionMade(slot);
  Refresh();
}

void DeviceSetupPresenter::SelectionMade(int slot) {
  SlotForm& shown = form_.appSlots[Index(slot)];
  const SlotState& state = slots_[Index(slot)];
  const auto entry = static_cast<std::size_t>(shown.selected);
  const std::string& chosen = shown.programs[entry];
  const auto& defaults = lists_[Index(slot)].defaultPaths;
  // A list of defaults shorter than the list of programs gives an empty path.
  const std::string defaultPath = entry < defaults.size() ? defaults[entry] : std::string();

  // Another program than the slot's shows its default path. For the same program, a set path that
  // does not exist stays shown; while loading, a set path stays and an unset one takes the
  // default; after loading, the default replaces it.
  if (!EqualsIgnoringCase(chosen, state.program)) {
    shown.pathBox = defaultPath;
  } else {
    const bool pathSet = !state.path.empty() && !EqualsIgnoringCase(state.path, kPathNotSet);
    if (pathSet && !services_.FileExists(state.path)) {
      shown.pathBox = state.path;
    } else if (loading_) {
      shown.pathBox = pathSet ? state.path : defaultPath;
    } else {
      shown.pathBox = defaultPath;
    }
  }
  CommitSlot(slot);
}

void DeviceSetupPresenter::CommitSlot(int slot) {
  SlotForm& shown = form_.appSlots[Index(slot)];
  SlotState& state = slots_[Index(slot)];
  state.path = shown.pathBox;
  // Example: a slot at entry 2 of {"None", "Editor", "Player"} records "Player".
  state.program = shown.selected >= 0 ? shown.programs[Index(shown.selected)] : std::string();

  SlotFaceLook face;
  face.icon = services_.DrawFileIcon(state.path);
  const float scale = services_.displayScale();
  // An icon when the path yields one; otherwise the program's name; otherwise a slot showing
  // kNoProgram is captioned "Application 1" to "Application 3" (slot + 1).
  if (face.icon) {
    face.kind = FaceKind::Icon;
  } else if (state.program != kNoProgram) {
    face.caption = state.program;
    face.captionRect = CentredIn(kFaceSize, CaptionSize(face.caption, scale));
  } else {
    face.caption = "Application " + std::to_string(slot + 1);
    face.captionRect = CentredIn(kFaceSize, Scaled(kEmptySlotCaptionSize, scale));
  }
  shown.face = std::move(face);
}

void DeviceSetupPresenter::label1_Change(int slot, std::string text) {
  // Only the box changes; CommitSlot or OK picks the text up.
  form_.appSlots[Index(slot)].pathBox = std::move(text);
}

void DeviceSetupPresenter::Cmd_Browse_Click(int slot) {
  const std::string chosen = view_.BrowseForProgram(services_.programFilesDir()).value_or("");
  const std::string_view path = Trim(chosen);
  // A cancelled dialog or a blank choice keeps the box's path; the slot is committed either way.
  if (!path.empty()) form_.appSlots[Index(slot)].pathBox = std::string(path);
  CommitSlot(slot);
  Refresh();
}

void DeviceSetupPresenter::Cmd_App_Click(int slot) {
  // Runs whatever path the box shows, not the committed one.
  const std::string path = form_.appSlots[Index(slot)].pathBox;
  std::string reason;
  if (services_.FileExists(path)) {
    auto started = services_.platform().processes->Start(path);
    if (started) return;
    reason = started.error().message;
  } else {
    reason = path.empty() ? "no program path is set" : path + ": no such file";
  }
  services_.ShowMessage(std::string(kProgramNotExecutable) + "\n" + reason);
}

void DeviceSetupPresenter::PlaceSpeedKnob(std::int32_t speed) {
  // KnobPlaceFor and SpeedAt give nothing outside their range, leaving the knob or the speed as it
  // was.
  if (auto place = KnobPlaceFor(speed)) form_.knobLeft = *place;
}

void DeviceSetupPresenter::SpeedFromKnob() {
  if (auto speed = SpeedAt(form_.knobLeft)) mouseSpeed_ = *speed;
}

void DeviceSetupPresenter::StepKnob(bool right) {
  if (right && CanStepRight(form_.knobLeft)) form_.knobLeft += kKnobStep;
  if (!right && CanStepLeft(form_.knobLeft)) form_.knobLeft -= kKnobStep;
}

void DeviceSetupPresenter::Knob_MouseDown() {
  dragging_ = true;
  form_.trackBorder = true;
  form_.knobPressed = true;
  Refresh();
}

void DeviceSetupPresenter::Knob_MouseMove(bool onlyLeftButtonHeld, double pointerX) {
  if (!onlyLeftButtonHeld || !dragging_) return;
  const double fromEdge = pointerX - form_.knobLeft;
  // One step for each move event while the pointer is more than kKnobDragDistance from the knob's
  // left edge.
  if (fromEdge > kKnobDragDistance) {
    StepKnob(true);
  } else if (fromEdge < -kKnobDragDistance) {
    StepKnob(false);
  }
  Refresh();
}

void DeviceSetupPresenter::Knob_MouseUp() {
  dragging_ = false;
  form_.knobPressed = false;
  SpeedFromKnob();
  Refresh();
}

void DeviceSetupPresenter::Track_MouseDown(MouseButton button, double pointerX) {
  if (button == MouseButton::Left) {
    form_.trackBorder = true;
    form_.knobPressed = true;
    // A left press right of the knob steps right, left of it steps left, on it does nothing. The
    // speed is read from the knob for any button.
    if (pointerX > form_.knobLeft + kKnobWidth) {
      StepKnob(true);
    } else if (pointerX < form_.knobLeft) {
      StepKnob(false);
    }
  }
  SpeedFromKnob();
  Refresh();
}

void DeviceSetupPresenter::Track_MouseUp() {
  form_.knobPressed = false;
  Refresh();
}

void DeviceSetupPresenter::CMDOK_Click() {
  std::array<ProgramAssignment, kSlotCount> programs;
  for (std::size_t slot = 0; slot < programs.size(); ++slot) {
    // The program comes from the slot state, the path from the box.
    programs[slot] = {slots_[slot].program, form_.appSlots[slot].pathBox};
  }
  auto written =
      WriteDeviceFile(*services_.platform().files, services_.paths(), mouseSpeed_, programs);
  if (!written) {
    // On failure the warning is shown and the window stays open.
    services_.ShowWarning("Cannot save the device setup: " + written.error().message);
    return;
  }
  view_.Unload();
}

void DeviceSetupPresenter::Cmd_cancel_Click() { view_.Unload(); }

void DeviceSetupPresenter::cmd_edit_Click() { view_.ShowEditor(); }

bool DeviceSetupPresenter::Form_QueryUnload() {
  // Whether the device file exists decides, not whether this session saved it.
  if (services_.FileExists(services_.paths().deviceFile)) return true;
  services_.ShowWarning(kDeviceSetupNotSaved);
  return false;
}

void DeviceSetupPresenter::ComeForward() {
  WindowSystem& windows = *services_.platform().windows;
  const WindowId window = windows.FindByTitle(form_.title);
  if (window == 0) return;
  // An unknown state counts as not minimised.
  if (windows.IsMinimised(window).value_or(false)) windows.Restore(window);
  windows.Activate(window);
}

}  // namespace sv
