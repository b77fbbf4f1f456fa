/*
 * Builds each simulated service, gives its ownership to the matching slot of `platform`, and keeps
 * a reference to it. It then wires the services together. A started process opens its registered
 * windows, input is aimed at the active window, and each timer interval advances both the windows
 * and the session bus.
 */
#include "SimPlatform.h"

namespace sv {

namespace {

template <typename Sim, typename Interface>
Sim& Own(std::unique_ptr<Interface>& slot) {
  // The reference stays valid as long as the slot keeps the object.
  auto service = std::make_unique<Sim>();
  Sim& simulated = *service;
  slot = std::move(service);
  return simulated;
}

}  // namespace

SimPlatform::SimPlatform()
    : files(Own<SimFiles>(platform.files)),
      version(Own<SimVersionInfo>(platform.version)),
      keyboard(Own<SimKeyboard>(platform.keyboard)),
      hid(Own<SimHidBus>(platform.hid)),
      input(Own<SimInput>(platform.input)),
      windows(Own<SimWindows>(platform.windows)),
      mixer(Own<SimMixer>(platform.mixer)),
      mediaPlayers(Own<SimMediaPlayers>(platform.mediaPlayers)),
      processes(Own<SimProcesses>(platform.processes)),
      timer(Own<SimTimer>(platform.timer)),
      pause(Own<SimPause>(platform.pause)),
      messages(Own<SimMessageBoxes>(platform.messages)),
      instances(Own<SimInstances>(platform.instances)),
      power(Own<SimPower>(platform.power)),
      desktop(Own<SimDesktop>(platform.desktop)) {
  processes.onStart = [&sim = windows](const std::string& path) { sim.ProgramStarted(path); };
  input.focusedWindow = [&sim = windows] { return sim.Active(); };
  // Windows advance before the bus, so activations due in an interval are carried out before bus
  // answers due in the same interval.
  timer.onTimePassed = [&windows = windows, &bus = mediaPlayers](std::chrono::milliseconds time) {
    windows.Advance(time);
    bus.Advance(time);
  };
}

}  // namespace sv
