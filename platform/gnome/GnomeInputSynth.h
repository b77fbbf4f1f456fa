#pragma once

#include <bitset>
#include <memory>
#include <string>

#include "InputSynth.h"
#include "RemoteDesktop.h"
#include "ShellExtension.h"

namespace sv {

// The virtual-key codes the agent holds down, shared with the key state.
using GnomeHeldKeys = std::bitset<256>;

// Key strokes and the pointer on GNOME Shell: through the agent's Shell extension while it runs,
// else through mutter's remote desktop service. Keys go as keysyms: the Shell finds them in the
// user's layout. A failure is said once on standard error, and again only after a success.
class GnomeInputSynth final : public InputSynth {
 public:
  GnomeInputSynth(std::shared_ptr<ShellExtension> shell, std::unique_ptr<RemoteDesktop> fallback,
                  std::shared_ptr<GnomeHeldKeys> held);

  void SendKeys(std::span<const KeyRecord> records) override;
  void SendMouseButton(MouseButtonEvent event) override;
  Point CursorPosition() override;
  void SetCursorPosition(Point position) override;

 private:
  void Report(const Result<void>& result);

  std::shared_ptr<ShellExtension> shell_;
  std::unique_ptr<RemoteDesktop> fallback_;
  std::shared_ptr<GnomeHeldKeys> held_;
  std::string reported_;
};

}  // namespace sv
