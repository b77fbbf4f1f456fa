#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "AgentControls.h"
#include "AgentWindows.h"
#include "Files.h"
#include "MouseControl.h"
#include "Platform.h"
#include "ProgramTable.h"
#include "VolumeControl.h"

namespace sv {

// Button code kinds, the top byte of a code.
enum ButtonKind : std::uint8_t {
  kApplicationKey = 1,
  kProgramButton = 2,
  kVolumeKey = 3,
  kMouseReport = 4,
  kPowerKey = 5,
};

inline std::uint8_t KindOf(std::uint32_t code) { return static_cast<std::uint8_t>(code >> 24); }
inline std::uint8_t IndexOf(std::uint32_t code) { return static_cast<std::uint8_t>(code); }

// The button's name ("program button 2", "volume up", "left button"), indexes counted from 0.
std::string ButtonName(std::uint32_t code);

struct DispatcherState {
  std::uint32_t previousButtonCode = 0;
  std::int16_t currentProgram = 0;
  std::int32_t buttonRepeatCounter = 0;
  std::int32_t volumeRepeatCounter = 0;

  // What a closed receiver link, a suspend and a resume start again from.
  void ForgetButton() {
    previousButtonCode = 0;
    buttonRepeatCounter = 0;
    volumeRepeatCounter = 0;
  }
};

struct RepeatDelays {
  std::int32_t volume = 0;  // ticks
  std::int32_t button = 0;  // ticks
};

// Turns each tick's button code into at most one action. Mouse reports and volume keys always
// act; application keys, program buttons and the power key only while no agent dialog is open
// and the setup tool is not running.
class Dispatcher {
 public:
  using Log = std::function<void(std::string_view line)>;

  // `log` takes the --verbose lines; `notice` the failures the user hears of also without it: an
  // application key's program that cannot be started.
  Dispatcher(Platform& platform, AgentControls& controls, AgentWindows& windows,
             RepeatDelays delays, Log log = {}, Log notice = {});

  // `programs` and `mouseSpeed` are the configuration as it stands on this tick.
  void DispatchButton(std::uint32_t code, const ProgramTable& programs, std::int32_t mouseSpeed);

  // Whether the key stage may act: the setup tool is not running and no agent dialog is open.
  bool KeyStageOpen();

  DispatcherState& state() { return state_; }
  VolumeControl& volume() { return volume_; }
  MouseControl& mouse() { return mouse_; }

 private:
  void ApplyVolumeRule(std::uint8_t index);
  void SayMouseEffect(std::uint32_t code, const MouseEffect& effect);
  bool RunKeyStage(std::uint32_t code, const ProgramTable& programs);
  void RunProgramButton(std::uint8_t index, const ProgramTable& programs);
  void PressApplicationKey(std::uint8_t index, const ProgramTable& programs);
  // One --verbose line: "NAME (0xCODE): WHAT".
  void Say(std::uint32_t code, const std::string& what);
  // A failure that goes to the notice, and to the log as the button's line.
  void Fail(std::uint32_t code, const std::string& what);
  // The line of a volume step or mute toggle: `outcome` when the mixer took the change, else why
  // not.
  void SayVolumeChange(std::uint32_t code, const std::string& outcome);

  Platform& platform_;
  AgentControls& controls_;
  AgentWindows& windows_;
  RepeatDelays delays_;
  Log log_;
  Log notice_;
  MouseControl mouse_;
  VolumeControl volume_;
  DispatcherState state_;
};

}  // namespace sv
