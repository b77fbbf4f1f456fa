#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "AgentControls.h"
#include "AgentWindows.h"
#include "ButtonCode.h"
#include "Files.h"
#include "MediaKeys.h"
#include "MouseControl.h"
#include "Platform.h"
#include "ProgramTable.h"
#include "VolumeControl.h"

namespace sv {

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

  // The receiver link has closed (unplugged, suspended, or around a program start): no report
  // that could release a held mouse button comes any more, so they are released now, and the
  // button state starts again.
  void LinkClosed();

  // Whether the key stage may act: the setup tool is not running and no agent dialog is open.
  bool KeyStageOpen();

  DispatcherState& state() { return state_; }
  VolumeControl& volume() { return volume_; }
  MouseControl& mouse() { return mouse_; }

 private:
  void ApplyVolumeRule(std::uint8_t index);
  void SayMouseEffect(std::uint32_t code, const MouseEffect& effect);
  bool RunKeyStage(std::uint32_t code, const ProgramTable& programs);
  // A program button's key stroke as the map gave it when the button was pressed.
  struct ProgramStroke {
    std::uint32_t button = 0;
    std::uint32_t value = 0;
    std::string actionCode;
    std::string appClass;
  };
  void RunProgramButton(std::uint8_t index, const ProgramTable& programs);
  // Sends the stroke to the program's window (0: it has none) and says so; `note` says why a media
  // key went as a key stroke.
  void SendProgramStroke(const ProgramStroke& stroke, WindowId window, const std::string& note);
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
  MediaKeyDelivery mediaKeys_;
  DispatcherState state_;
};

}  // namespace sv
