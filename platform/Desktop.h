#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sv {

struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct MemoryStatus {
  std::uint64_t totalPhysicalBytes = 0;
  int loadPercent = 0;  // share of physical memory in use
};

// A picture of `width` x `height` pixels, row by row, each 0xAARRGGBB (not premultiplied).
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  friend bool operator==(const IconImage&, const IconImage&) = default;
};

// The desktop session: screen, sound, program icons and the machine's memory.
class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual ScreenSize Screen() = 0;
  virtual double DotsPerInch() = 0;
  virtual void Beep() = 0;
  virtual MemoryStatus Memory() = 0;

  // The icon the desktop shows for the program at `path`, `size` pixels square: the icon of the
  // application entry (a desktop entry in the XDG application directories) whose Exec names that
  // program. Nothing when no entry names it or its icon cannot be found.
  virtual std::optional<IconImage> ProgramIcon(std::string_view path, int size) = 0;
};

}  // namespace sv
