#pragma once

#include <functional>
#include <string>
#include <vector>

#include "MessageBoxes.h"

namespace sv {

// Records every warning. While a warning is "shown", an optional action runs in its place, as
// ticks would run inside a real message box's event loop.
class SimMessageBoxes final : public MessageBoxes {
 public:
  struct Shown {
    std::string caption;
    std::string text;
  };

  void ShowWarning(std::string_view caption, std::string_view text) override {
    shown_.push_back({std::string(caption), std::string(text)});
    if (whileShown_) whileShown_();
  }

  void WhileShown(std::function<void()> action) { whileShown_ = std::move(action); }
  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<std::string> texts() const {
    std::vector<std::string> texts;
    for (const auto& s : shown_) texts.push_back(s.text);
    return texts;
  }

 private:
  std::vector<Shown> shown_;
  std::function<void()> whileShown_;
};

}  // namespace sv
