#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ShellExtension.h"
#include "WindowSystem.h"

namespace sv {

// The windows of GNOME Shell: all of them, native ones too, through the agent's Shell extension
// while it runs; else only XWayland's, through the X11 backend's window service (`xwayland`). A
// window's id is the Shell's own, which stays the same for the window's life. Within one action
// the Shell's list is asked for once.
class GnomeWindowSystem final : public WindowSystem {
 public:
  GnomeWindowSystem(std::shared_ptr<ShellExtension> shell, std::unique_ptr<WindowSystem> xwayland);

  std::vector<WindowId> TopLevelWindows() override;
  std::optional<WindowFacts> Describe(WindowId window) override;
  WindowId FindByTitle(std::string_view title) override;
  std::optional<bool> IsMinimised(WindowId window) override;
  void Restore(WindowId window) override;
  void Activate(WindowId window) override;
  bool HasFocus(WindowId window) override;
  bool WaitForFocus(WindowId window, std::chrono::milliseconds limit) override;
  void BeginAction() override;
  void EndAction() override;

 private:
  bool Native() const { return shell_->Present(); }
  const std::vector<ShellWindow>& Windows();
  const ShellWindow* Find(WindowId window);

  std::shared_ptr<ShellExtension> shell_;
  std::unique_ptr<WindowSystem> xwayland_;
  int actionDepth_ = 0;
  std::optional<std::vector<ShellWindow>> listed_;  // kept within an action
};

}  // namespace sv
