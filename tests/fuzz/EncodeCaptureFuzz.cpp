// The key editor fed any sequence of key events, polls and typed characters: the action code
// Apply hands over is always eight hexadecimal digits holding the captured key and exactly the
// modifiers the capture shows.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <charconv>
#include <string>

#include "ActionCode.h"
#include "FuzzCheck.h"
#include "KeyEditorPresenter.h"
#include "KeyNames.h"
#include "SimKeyboard.h"

namespace {

class RecordingHost final : public sv::KeyEditorHost {
 public:
  void SaveMapFile(std::string_view code) override { saved = code; }
  void ShowCaptureInRow(std::string_view) override {}
  std::string saved;
};

class ClosingView final : public sv::KeyEditorView {
 public:
  void Present(const sv::KeyEditorForm&) override {}
  void Unload() override {}
};

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Takes `word` off the front of the text; whether it was there.
bool TakePrefix(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

void CheckCode(const sv::KeyEditorPresenter& editor, const sv::KeyboardState& keyboard,
               const std::string& code) {
  SV_FUZZ_CHECK(code.size() == 8);
  SV_FUZZ_CHECK(std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
  }));
  const std::uint32_t value = sv::ParseActionCode(code);

  unsigned key = 0;
  const std::string& captured = editor.capturedKey();
  if (!captured.empty()) {
    SV_FUZZ_CHECK(
        std::from_chars(captured.data(), captured.data() + captured.size(), key, 16).ptr ==
        captured.data() + captured.size());
  }
  SV_FUZZ_CHECK(sv::ActionKey(value) == key);

  // The capture reads "CTRL- SHIFT- ALT- " (each word only when held), then the key's name.
  std::string_view text = editor.form().capture;
  const bool ctrl = TakePrefix(text, "CTRL- ");
  const bool shift = TakePrefix(text, "SHIFT- ");
  const bool alt = TakePrefix(text, "ALT- ");
  if (!captured.empty() && !editor.form().capture.empty()) {
    SV_FUZZ_CHECK(text == sv::KeyDisplayName(keyboard, static_cast<std::uint8_t>(key)) ||
                  text == UpperAscii(sv::KeyNameTable()[key]));
  }
  const auto held = sv::ActionModifierKeys(value);
  const auto holds = [&](std::uint8_t modifier) {
    return std::find(held.begin(), held.end(), modifier) != held.end();
  };
  SV_FUZZ_CHECK(holds(sv::kVirtualKeyCtrl) == ctrl);
  SV_FUZZ_CHECK(holds(sv::kVirtualKeyShift) == shift);
  SV_FUZZ_CHECK(holds(sv::kVirtualKeyAlt) == alt);
  SV_FUZZ_CHECK(!sv::ModifierPrefix(sv::ActionModifierPart(value)).empty() ==
                (ctrl || shift || alt));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const sv::SimKeyboard keyboard;
  RecordingHost host;
  ClosingView view;
  sv::KeyEditorPresenter editor(keyboard, host, view, {"Player", "Play", ""});
  editor.Form_Load();
  FuzzedDataProvider input(data, size);
  while (input.remaining_bytes() > 0) {
    // An event byte (what happens, and the shift state in bits 2 to 4), then a key byte.
    const auto event = input.ConsumeIntegral<std::uint8_t>();
    const auto key = input.ConsumeIntegral<std::uint8_t>();
    const int mask = event >> 2 & 7;
    switch (event & 3) {
      case 0:
        editor.KeyDown(key, mask);
        break;
      case 1:
        editor.KeyUp(key, mask);
        break;
      case 2:
        editor.PollKeys();
        CheckCode(editor, keyboard, editor.EncodeCapture());
        break;
      default:
        editor.CharacterTyped(static_cast<char32_t>(key), mask);
        break;
    }
  }
  editor.Cmd_App_Click();
  CheckCode(editor, keyboard, host.saved);
  return 0;
}
