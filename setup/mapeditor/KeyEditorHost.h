#pragma once

#include <string>
#include <string_view>

namespace sv {

// What the key editor shows of the button it edits.
struct KeyEditorTarget {
  std::string program;     // Label8
  std::string button;      // Label11
  std::string parameters;  // Label2: the current action display text
};

// The window that opens the key editor: Apply acts on that window's selected row.
class KeyEditorHost {
 public:
  virtual ~KeyEditorHost() = default;

  // Writes the eight characters of an action code over the selected button's code in the map
  // buffer and its slot; nothing is written to disk.
  virtual void SaveMapFile(std::string_view code) = 0;
  // Shows the capture text as the selected row's "Parameters".
  virtual void ShowCaptureInRow(std::string_view text) = 0;
};

}  // namespace sv
