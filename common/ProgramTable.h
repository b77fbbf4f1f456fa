#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sv {

inline constexpr int kActionSlots = 11;

// What mapping.txt says about one program.
struct MapEntry {
  std::int32_t programId = -1;  // -1: no section found
  std::string appName = "NOT_DEFINED";
  std::string appClass = "NOT_DEFINED";
  std::string appFile;
  std::array<std::string, kActionSlots> actionCodes;  // slot k: the code of program button k

  // The entry for a program without a section: slots below the button count "NOT_DEFINED",
  // the others empty.
  static MapEntry Defaults(int buttonCount);

  friend bool operator==(const MapEntry&, const MapEntry&) = default;
};

// One application key: the program device.txt assigns to it, and that program's map entry.
struct ProgramEntry {
  std::string name = "None";
  std::string path = "Not Set";
  MapEntry map;
};

// One entry per application key, indexes 0 to program count - 1.
using ProgramTable = std::vector<ProgramEntry>;

ProgramTable MakeProgramTable(int programCount, int buttonCount);

}  // namespace sv
