#pragma once

#include <string_view>

namespace sv {

// One running copy per user and program.
class SingleInstance {
 public:
  virtual ~SingleInstance() = default;

  // Claims the name for this process for as long as it runs; false when another process holds it.
  virtual bool Claim(std::string_view name) = 0;
};

}  // namespace sv
