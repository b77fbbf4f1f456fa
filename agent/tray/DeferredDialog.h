#pragma once

#include <functional>
#include <memory>

#include "AboutPresenter.h"
#include "ShutDownPresenter.h"

namespace sv {

// A dialog's view whose window (of any toolkit) is made the first time the presenter loads it:
// until the user opens the dialog the agent holds none of its widgets and has not read the fonts
// they measure their texts with. A window never made is not loaded, and there is nothing to close
// or raise.
template <class View, class Window>
class DeferredDialog : public View {
 public:
  explicit DeferredDialog(std::function<std::unique_ptr<Window>()> make) : make_(std::move(make)) {}

  // The window, made now if it was not yet.
  Window& window() {
    if (!window_) window_ = make_();
    return *window_;
  }
  bool Made() const { return window_ != nullptr; }

  Size FrameSize() override { return window().FrameSize(); }
  void MoveTo(Point topLeft) override { window().MoveTo(topLeft); }
  void ShowModal() override { window().ShowModal(); }
  void Unload() override {
    if (window_) window_->Unload();
  }
  bool Loaded() const override { return window_ && window_->Loaded(); }
  void BringToFront() override {
    if (window_) window_->BringToFront();
  }

 private:
  std::function<std::unique_ptr<Window>()> make_;
  std::unique_ptr<Window> window_;
};

template <class Window>
class DeferredShutDownWindow final : public DeferredDialog<ShutDownView, Window> {
 public:
  using DeferredDialog<ShutDownView, Window>::DeferredDialog;
  void Present(const ShutDownForm& form) override { this->window().Present(form); }
  void SetTopMost(bool topMost) override { this->window().SetTopMost(topMost); }
};

template <class Window>
class DeferredAboutWindow final : public DeferredDialog<AboutView, Window> {
 public:
  using DeferredDialog<AboutView, Window>::DeferredDialog;
  void Present(const AboutForm& form) override { this->window().Present(form); }
};

}  // namespace sv
