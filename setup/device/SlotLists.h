#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sv {

// The two lists of an application slot: the programs it offers and, parallel to them, the
// path each program has by default.
struct SlotLists {
  std::vector<std::string> programs;      // cboAppList: "None", then the map's programs
  std::vector<std::string> defaultPaths;  // cboAppFile: "No application", then their paths
};

// FillSlotLists's reading of mapping.txt: every line up to "- END -" that holds "App_Name = "
// adds the program; of the two lines after it, the second adds the program files directory
// followed by its App_File text, when it holds "App_File = ". A section without that line thus
// shifts the default paths of the programs after it by one entry.
SlotLists ReadSlotLists(std::string_view mapText, std::string_view programFilesDir);

}  // namespace sv
