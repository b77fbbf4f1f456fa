/*
 * Builds and sends the key records of one action value: modifiers down, key down and up, modifiers
 * up.
 */
#include "SendKey.h"

#include "ActionCode.h"

namespace sv {

std::vector<KeyRecord> KeyStrokeRecords(std::uint32_t actionValue) {
  std::vector<std::uint8_t> modifiers = ActionModifierKeys(actionValue);
  if (modifiers.empty()) modifiers.push_back(0);
  const std::uint8_t key = ActionKey(actionValue);

  std::vector<KeyRecord> records;
  for (auto modifier : modifiers) records.push_back({modifier, false});
  records.push_back({key, false});
  records.push_back({key, true});
  // Modifiers a and b with key k give a and b pressed, k pressed and released, then b and a
  // released.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) records.push_back({*it, true});
  return records;
}

void SendKeyStroke(InputSynth& input, std::uint32_t actionValue) {
  input.SendKeys(KeyStrokeRecords(actionValue));
}

}  // namespace sv
