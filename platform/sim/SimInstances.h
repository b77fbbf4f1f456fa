#pragma once

#include <set>
#include <string>

#include "SingleInstance.h"

namespace sv {

// Names claimed by this process, and names a test says another process holds.
class SimInstances final : public SingleInstance {
 public:
  bool Claim(std::string_view name) override {
    std::string key(name);
    if (heldElsewhere_.count(key) || claimed_.count(key)) return false;
    claimed_.insert(key);
    return true;
  }
  void HoldElsewhere(std::string name) { heldElsewhere_.insert(std::move(name)); }

 private:
  std::set<std::string> claimed_;
  std::set<std::string> heldElsewhere_;
};

}  // namespace sv
