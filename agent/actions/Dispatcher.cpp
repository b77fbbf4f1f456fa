/*
 * Turns each tick's button code into mouse, volume and key actions, and writes one --verbose line
 * for each effect. DispatchButton runs three stages in order on the same code. Mouse reports go to
 * MouseControl, and any other code releases held mouse buttons. Volume keys go to VolumeControl
 * with a repeat delay. Application keys, program buttons and the power key go to the key stage,
 * which may start or bring forward a program, send a key stroke or media command to the current
 * program, or show the shut-down confirmation. DispatcherState carries the previous code, the
 * current program and both repeat counters from tick to tick.
 */
#include "Dispatcher.h"

#include <cstdio>
#include <optional>

#include "ActionCode.h"
#include "Launcher.h"
#include "SendKey.h"
#include "WindowTitles.h"

namespace sv {

// Kind and index come from KindOf and IndexOf. A volume key above index 2 or an unknown kind falls
// back to "button", and a mouse report of index 1 or above 5 gives "mouse report".
std::string ButtonName(std::uint32_t code) {
  const std::uint8_t index = IndexOf(code);
  switch (KindOf(code)) {
    case kApplicationKey:
      return "application key " + std::to_string(index);
    case kProgramButton:
      return "program button " + std::to_string(index);
    case kVolumeKey:
      if (index == 0) return "volume up";
      if (index == 1) return "volume down";
      if (index == 2) return "mute";
      break;
    case kMouseReport:
      if (index == 0) return "mouse move";
      if (index == 2 || index == 3) return "left button";
      if (index == 4 || index == 5) return "right button";
      return "mouse report";
    case kPowerKey:
      return "power key";
    default:
      break;
  }
  return "button";
}

// MouseControl and MediaKeyDelivery keep references to the platform's input and media players, so
// those must outlive the Dispatcher.
Dispatcher::Dispatcher(Platform& platform, AgentControls& controls, AgentWindows& windows,
                       RepeatDelays delays, Log log, Log notice)
    : platform_(platform),
      controls_(controls),
      windows_(windows),
      delays_(delays),
      log_(std::move(log)),
      notice_(std::move(notice)),
      mouse_(*platform.input),
      volume_(*platform.mixer),
      mediaKeys_(*platform.mediaPlayers) {}

void Dispatcher::DispatchButton(std::uint32_t code, const ProgramTable& programs,
                                std::int32_t mouseSpeed) {
  const std::uint8_t kind = KindOf(code);
  const std::uint8_t index = IndexOf(code);

  // Any code that is not a mouse report releases the mouse buttons the agent holds, so a press
  // ends as soon as the remote sends something else.
  bool mouseHandled = kind == kMouseReport;
  if (mouseHandled) {
    SayMouseEffect(code, mouse_.MouseAction(code, state_.previousButtonCode, mouseSpeed));
  } else {
    mouse_.ReleaseMouseButtons();
  }

  // Volume keys above index 2 do nothing and count as unhandled.
  bool volumeHandled = kind == kVolumeKey && index <= 2;
  if (volumeHandled) ApplyVolumeRule(index);

  // Only application keys, program buttons and the power key can act in the key stage, so the
  // window search of the gate is spared on every other tick.
  const bool keyStageCode = kind == kApplicationKey || kind == kProgramButton || kind == kPowerKey;
  bool keyActed = false;
  if (keyStageCode) {
    // A program button's gate, window search and focus check go by one look at the desktop.
    // The other keys may start a program and look for its window afterwards.
    std::optional<WindowAction> action;
    if (kind == kProgramButton) action.emplace(*platform_.windows);
    // When the gate is closed the code counts as unhandled, and the repeat counters reset below.
    keyActed = KeyStageOpen() && RunKeyStage(code, programs);
  }

  // Stored only after all stages have run, so each stage compared the code with the previous
  // tick's code.
  state_.previousButtonCode = code;
  // A tick that did nothing clears both repeat counters, so the next held volume key or repeating
  // program button acts on its first tick.
  if (!mouseHandled && !volumeHandled && !keyActed) {
    state_.buttonRepeatCounter = 0;
    state_.volumeRepeatCounter = 0;
  }
}

// currentProgram is kept, so after the link returns the program buttons still address the last
// chosen program.
void Dispatcher::LinkClosed() {
  mouse_.ReleaseMouseButtons();
  state_.ForgetButton();
}

// A nonzero id from FindByTitle means the setup tool's main window is there.
bool Dispatcher::KeyStageOpen() {
  return platform_.windows->FindByTitle(kSetupMainWindowTitle) == 0 &&
         windows_.ActiveWindowIsTray();
}

// Holding mute keeps volumeRepeatCounter at the full delay, so a volume step right after mute
// waits that delay.
void Dispatcher::ApplyVolumeRule(std::uint8_t index) {
  if (index == 2) {
    state_.volumeRepeatCounter = delays_.volume;
    // Only the low byte is compared: mute toggles once per press.
    if (IndexOf(state_.previousButtonCode) != 2) {
      volume_.ToggleMute();
      // The toggle writes 1 over 0, 0 over 1 and any other value back as it was.
      const std::int32_t read = volume_.CurrentMute();
      SayVolumeChange(ButtonCode(kVolumeKey, 2),
                      read == 0   ? "muted"
                      : read == 1 ? "unmuted"
                                  : "mute value " + std::to_string(read) + " kept");
    }
    return;
  }
  // With delays_.volume = 3, a held volume up steps on tick 1, sets the counter to 3, and counts
  // it down on ticks 2 to 4. It steps again on tick 5. Nothing resets the counter between two
  // volume keys, so a counter left by volume down also delays volume up.
  if (state_.volumeRepeatCounter != 0) {
    --state_.volumeRepeatCounter;
    return;
  }
  if (index == 0) {
    volume_.VolumeUp();
  } else {
    volume_.VolumeDown();
  }
  state_.volumeRepeatCounter = delays_.volume;
  // The line tells whether the clamped step moved the volume, and the value reached out of
  // kVolumeMax.
  SayVolumeChange(ButtonCode(kVolumeKey, index),
                  (volume_.LastStepMoved() ? "set to " : "already at ") +
                      std::to_string(volume_.CurrentVolume()) + " of " +
                      std::to_string(kVolumeMax));
}

// LastChange is the outcome of the mixer write just made by StepVolume or ToggleMute, so this must
// follow one of them directly.
void Dispatcher::SayVolumeChange(std::uint32_t code, const std::string& outcome) {
  const Result<void>& change = volume_.LastChange();
  Say(code, change ? outcome : "not changed: " + change.error().message);
}

void Dispatcher::SayMouseEffect(std::uint32_t code, const MouseEffect& effect) {
  if (!log_) return;
  std::string what;
  // The press flags are true only when a press was actually sent, so a held button is told once.
  if (effect.pressedLeft || effect.pressedRight) what = "pressed";
  // A held move key repeats its code on every tick: its movement is told on the first.
  if ((effect.dx != 0 || effect.dy != 0) && code != state_.previousButtonCode) {
    if (!what.empty()) what += "; ";
    what += "cursor moves by " + std::to_string(effect.dx) + ", " + std::to_string(effect.dy) +
            " per tick";
  }
  if (!what.empty()) Say(code, what);
}

bool Dispatcher::RunKeyStage(std::uint32_t code, const ProgramTable& programs) {
  // A held key repeats its code on every tick. Application keys and the power key therefore act
  // only on the tick the code changes.
  const bool same = code == state_.previousButtonCode;
  const std::uint8_t index = IndexOf(code);
  switch (KindOf(code)) {
    case kApplicationKey:
      if (!same) PressApplicationKey(index, programs);
      return true;
    case kProgramButton:
      if (!same) {
        RunProgramButton(index, programs);
      } else if (index == 3 || index == 4) {
        if (state_.buttonRepeatCounter > 0) {
          --state_.buttonRepeatCounter;
        } else {
          RunProgramButton(index, programs);
        }
      }
      return true;
    case kPowerKey:
      if (!same) {
        Say(code, "shut-down confirmation");
        windows_.ShowShutDownConfirmation();
      }
      return true;
    default:
      return false;
  }
}

void Dispatcher::RunProgramButton(std::uint8_t index, const ProgramTable& programs) {
  // The counter is set before the checks, so even a button that ends up doing nothing starts the
  // repeat delay.
  state_.buttonRepeatCounter = delays_.button;
  // currentProgram is the index of the last application key that passed its checks, 0 before any.
  // An index past the table or past kActionSlots does nothing.
  auto current = static_cast<std::size_t>(state_.currentProgram);
  if (index >= kActionSlots || current >= programs.size()) return;
  const ProgramEntry& program = programs[current];
  const ProgramStroke stroke{ButtonCode(kProgramButton, index),
                             ParseActionCode(program.map.actionCodes[index]),
                             program.map.actionCodes[index], program.map.appClass};
  // An action code that parses to 0 sends nothing.
  if (stroke.value == 0) return;
  // Program buttons never start a program: without its window the press is consumed.
  const WindowId window = FindProgramWindow(*platform_.windows, stroke.appClass);
  if (window == 0) {
    Say(stroke.button, "no window of class " + stroke.appClass);
    return;
  }
  // Only media keys without modifiers go to an MPRIS player; every other value is a key stroke.
  const auto command = MediaCommandOf(stroke.value);
  if (!command) {
    SendProgramStroke(stroke, window, "");
    return;
  }
  // The window comes forward as for a key stroke, but the player's command needs no focus.
  if (!platform_.windows->HasFocus(window)) ActivateWindow(*platform_.windows, window);
  // The answer comes later. The stroke is copied into the callback so it does not depend on
  // `programs` after this call. The callback uses `this` and runs only while mediaKeys_, a member
  // of this Dispatcher, exists.
  mediaKeys_.Deliver(
      *command, PlayerNamesOf(program), [this, stroke, command](Result<std::string> player) {
        if (player) {
          Say(stroke.button,
              std::string(MediaCommandName(*command)) + " to MPRIS player " + *player);
        } else {
          // The window is looked for again: it may have gone meanwhile.
          SendProgramStroke(stroke, FindProgramWindow(*platform_.windows, stroke.appClass),
                            player.error().message);
        }
      });
}

void Dispatcher::SendProgramStroke(const ProgramStroke& stroke, WindowId window,
                                   const std::string& note) {
  // For example, a failed media delivery adds "; no MPRIS player matches it" to the line.
  const std::string because = note.empty() ? "" : "; " + note;
  if (window == 0) {
    Say(stroke.button, "no window of class " + stroke.appClass + because);
    return;
  }
  // The stroke goes out whether or not the window got the focus.
  const bool focused = FocusForKeyStroke(*platform_.windows, window);
  SendKeyStroke(*platform_.input, stroke.value);
  std::string what = "key stroke " + stroke.actionCode + " to " + stroke.appClass + because;
  if (!focused) {
    what += "; its window did not get the focus within " + std::to_string(kFocusWait.count()) +
            " ms, sent anyway";
  }
  Say(stroke.button, what);
}

void Dispatcher::PressApplicationKey(std::uint8_t index, const ProgramTable& programs) {
  // An application key indexes the table directly, while program buttons go through
  // currentProgram.
  if (index >= programs.size()) return;
  const ProgramEntry& program = programs[index];
  const std::uint32_t code = ButtonCode(kApplicationKey, index);
  // A slot named "None", or with program id -1, is empty: the press does nothing and
  // currentProgram stays.
  if (program.name == "None" || program.map.programId == -1) return;
  // A missing file is heard as a notice and leaves currentProgram unchanged.
  if (!platform_.files->EntryExists(program.path)) {
    Fail(code, "cannot start " + program.path + ": no such file");
    return;
  }
  auto outcome = BringForwardOrStart(*platform_.windows, *platform_.processes, controls_,
                                     program.path, program.map.appClass);
  if (!outcome.start) {
    Fail(code, outcome.start.error().message);
  } else {
    Say(code, (outcome.started ? "started " : "brought forward ") + program.name);
  }
  // Also reached after a failed start, so the program buttons then address this entry.
  state_.currentProgram = static_cast<std::int16_t>(index);
}

void Dispatcher::Fail(std::uint32_t code, const std::string& what) {
  if (notice_) notice_(what);
  Say(code, what);
}

void Dispatcher::Say(std::uint32_t code, const std::string& what) {
  if (!log_) return;
  // "0x%08X" needs 11 bytes with its NUL, so 16 is enough; code 255 prints as "0x000000FF".
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", code);
  log_(ButtonName(code) + " (" + hex + "): " + what);
}

}  // namespace sv
