/*
 * Builds default map entries, and a program table in which every entry starts from those defaults.
 */
#include "ProgramTable.h"

namespace sv {

MapEntry MapEntry::Defaults(int buttonCount) {
  MapEntry entry;
  for (int slot = 0; slot < buttonCount && slot < kActionSlots; ++slot) {
    entry.actionCodes[slot] = "NOT_DEFINED";
  }
  return entry;
}

ProgramTable MakeProgramTable(int programCount, int buttonCount) {
  // A negative program count gives an empty table.
  ProgramTable table(programCount > 0 ? programCount : 0);
  for (auto& entry : table) entry.map = MapEntry::Defaults(buttonCount);
  return table;
}

}  // namespace sv
