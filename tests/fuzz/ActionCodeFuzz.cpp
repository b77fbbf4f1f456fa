// Action codes as mapping.txt holds them (any text after "_ACTION = "): read as the hexadecimal
// number their first eight characters begin with, and a key stroke the setup tool can write
// reads back as the same stroke.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include "ActionCode.h"
#include "FuzzCheck.h"

namespace {

constexpr std::uint8_t kModifiers[] = {sv::kVirtualKeyAlt, sv::kVirtualKeyCtrl,
                                       sv::kVirtualKeyShift};

// The modifiers of a value as the setup tool writes them: distinct modifier keys in the order
// Alt, Ctrl, Shift from byte 1 on, with no gap; nothing for any other modifier part.
std::optional<std::vector<std::uint8_t>> WrittenModifiers(std::uint32_t value) {
  std::vector<std::uint8_t> held;
  std::uint32_t part = sv::ActionModifierPart(value);
  for (; part != 0; part >>= 8) held.push_back(static_cast<std::uint8_t>(part & 0xFF));
  std::size_t next = 0;
  for (std::uint8_t key : held) {
    while (next < 3 && kModifiers[next] != key) ++next;
    if (next == 3) return std::nullopt;
    ++next;
  }
  return held;
}

bool Holds(const std::vector<std::uint8_t>& keys, std::uint8_t key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void CheckRead(std::string_view code) {
  const std::uint32_t value = sv::ParseActionCode(code);
  const std::string_view field = code.substr(0, 8);
  SV_FUZZ_CHECK(sv::ParseActionCode(field) == value);
  std::uint32_t expected = 0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), expected, 16);
  SV_FUZZ_CHECK(value == (error == std::errc{} ? expected : 0));

  const auto modifiers = WrittenModifiers(value);
  if (!modifiers) return;
  const std::vector<std::uint8_t> keys = sv::ActionModifierKeys(value);
  SV_FUZZ_CHECK(keys == *modifiers);
  const std::uint8_t key = sv::ActionKey(value);
  const std::string written = sv::FormatActionCode(
      Holds(keys, sv::kVirtualKeyShift), Holds(keys, sv::kVirtualKeyCtrl),
      Holds(keys, sv::kVirtualKeyAlt), key == 0 ? std::nullopt : std::optional<std::uint8_t>(key));
  SV_FUZZ_CHECK(sv::ParseActionCode(written) == value);
  if (end == field.data() + 8) {
    std::string lower(field);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    SV_FUZZ_CHECK(written == lower);
  }
}

void CheckWritten(std::uint8_t choice, std::uint8_t key) {
  const bool shift = choice & 1, ctrl = choice & 2, alt = choice & 4;
  const std::string code =
      sv::FormatActionCode(shift, ctrl, alt, choice & 8 ? std::optional(key) : std::nullopt);
  SV_FUZZ_CHECK(code.size() == 8);
  SV_FUZZ_CHECK(std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  }));
  const std::uint32_t value = sv::ParseActionCode(code);
  SV_FUZZ_CHECK(sv::ActionKey(value) == (choice & 8 ? key : 0));
  const auto modifiers = WrittenModifiers(value);
  SV_FUZZ_CHECK(modifiers);
  SV_FUZZ_CHECK(Holds(*modifiers, sv::kVirtualKeyShift) == shift);
  SV_FUZZ_CHECK(Holds(*modifiers, sv::kVirtualKeyCtrl) == ctrl);
  SV_FUZZ_CHECK(Holds(*modifiers, sv::kVirtualKeyAlt) == alt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckRead(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 2) CheckWritten(data[0], data[1]);
  return 0;
}
