#include "SimKeyboard.h"

#include <map>

namespace sv {

std::string SimKeyboard::KeyName(std::uint8_t vk) const {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
  if (vk >= 0x60 && vk <= 0x69) return "Num " + std::to_string(vk - 0x60);
  if (vk >= 0x70 && vk <= 0x7B) return "F" + std::to_string(vk - 0x6F);
  // Names as the system gives them for the scan code of each key, on a US layout. The divide
  // key shares its scan code with the main '/' key, so it is named by that one character.
  static const std::map<std::uint8_t, std::string> names = {
      {0x08, "Backspace"}, {0x09, "Tab"},         {0x0D, "Enter"},     {0x10, "Shift"},
      {0x11, "Ctrl"},      {0x12, "Alt"},         {0x14, "Caps Lock"}, {0x1B, "Esc"},
      {0x20, "Space"},     {0x21, "Num 9"},       {0x22, "Num 3"},     {0x23, "Num 1"},
      {0x24, "Num 7"},     {0x25, "Num 4"},       {0x26, "Num 8"},     {0x27, "Num 6"},
      {0x28, "Num 2"},     {0x2D, "Num 0"},       {0x2E, "Num Del"},   {0x6A, "Num *"},
      {0x6B, "Num +"},     {0x6D, "Num -"},       {0x6E, "Num Del"},   {0x6F, "/"},
      {0x90, "Pause"},     {0x91, "Scroll Lock"}, {0xBA, ";"},         {0xBB, "="},
      {0xBC, ","},         {0xBD, "-"},           {0xBE, "."},         {0xBF, "/"},
      {0xC0, "`"},         {0xDB, "["},           {0xDC, "\\"},        {0xDD, "]"},
      {0xDE, "'"},
  };
  auto it = names.find(vk);
  return it == names.end() ? std::string{} : it->second;
}

}  // namespace sv
