// The map editor's text for an action code, from any code and any key names the keyboard layout
// gives (the system's names are outside input too): the modifier prefix, then the key's name,
// always valid UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <string>

#include "ActionCode.h"
#include "FuzzCheck.h"
#include "KeyNames.h"
#include "SimKeyboard.h"

namespace {

// A layout that gives every key the same name.
class OneNameKeyboard final : public sv::KeyboardState {
 public:
  explicit OneNameKeyboard(std::string name) : name_(std::move(name)) {}
  std::string KeyName(std::uint8_t) const override { return name_; }
  bool IsKeyDown(std::uint8_t) const override { return false; }

 private:
  std::string name_;
};

bool IsValidUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString() == text;
}

void Check(const sv::KeyboardState& keyboard, std::string_view code) {
  const std::string text = sv::ActionDisplayText(keyboard, code);
  SV_FUZZ_CHECK(IsValidUtf8(text));
  SV_FUZZ_CHECK(sv::ActionDisplayText(keyboard, code.substr(0, 8)) == text);
  const std::uint32_t value = sv::ParseActionCode(code);
  SV_FUZZ_CHECK(text.starts_with(sv::ModifierPrefix(sv::ActionModifierPart(value))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const OneNameKeyboard layout(input.ConsumeRandomLengthString(16));
  const std::string code = input.ConsumeRemainingBytesAsString();
  Check(layout, code);
  static const sv::SimKeyboard usKeyboard;
  Check(usKeyboard, code);
  return 0;
}
