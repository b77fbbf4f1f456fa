// The map editor's view of mapping.txt: the slot table, program list and sections it finds in
// any buffer, and SaveMapFile, which changes the eight bytes of one action code or nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "MapBuffer.h"
#include "MapEditorPresenter.h"
#include "SimPlatform.h"
#include "TextLines.h"

namespace {

constexpr std::string_view kActionKey = "_ACTION = ";
constexpr int kChanges = 2;
constexpr std::size_t kChoiceBytes = kChanges * (2 + sv::kActionCodeLength);

class SilentMessages final : public sv::MessageView {
 public:
  sv::Size LabelSize(std::string_view) override { return {}; }
  int TitleWidth(std::string_view) override { return 0; }
  void ShowModal(std::string_view, std::string_view, const sv::MessageLayout&) override {}
};

class ClosedEditorView final : public sv::MapEditorView {
 public:
  void Present(const sv::MapEditorForm&) override {}
  void ShowKeyEditor(const sv::KeyEditorTarget&) override {}
  void Unload() override {}
  void EndSetupTool() override {}
};

// The next byte as an index below `count` (which is not 0 when it matters).
int Pick(FuzzedDataProvider& choices, std::size_t count) {
  const auto byte = choices.ConsumeBytes<std::uint8_t>(1);
  return count == 0 || byte.empty() ? 0 : int(byte[0] % count);
}

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void CheckParsers(std::string_view buffer) {
  sv::SlotTable slots{};
  sv::ParseMapBuffer(buffer, slots);
  const std::size_t sections = Occurrences(buffer, "App_Name = ");
  for (std::size_t slot = sections; slot < slots.size(); ++slot) {
    SV_FUZZ_CHECK(
        std::all_of(slots[slot].begin(), slots[slot].end(), [](char c) { return c == 0; }));
  }
  sv::SlotTable again = slots;
  sv::ParseMapBuffer(buffer, again);
  SV_FUZZ_CHECK(again == slots);

  // FindActionCode rescans the buffer: it is asked about a few buttons only, lest a long
  // buffer make each run slow.
  int lookUps = 8;
  std::set<std::string> seen;
  for (const std::string& program : sv::ProgramNames(buffer)) {
    SV_FUZZ_CHECK(program.find_first_of("\r\n") == program.npos && sv::Trim(program) == program);
    if (!seen.insert(program).second) continue;
    std::map<std::string, std::size_t> firstCodes;  // by button, in file order
    for (const auto& section : sv::SectionsOf(buffer, program)) {
      SV_FUZZ_CHECK(section.id.size() <= 3);
      for (const auto& line : section.lines) {
        if (!line.codeOffset) continue;
        const std::size_t at = *line.codeOffset;
        SV_FUZZ_CHECK(at >= kActionKey.size() && at + sv::kActionCodeLength <= buffer.size());
        SV_FUZZ_CHECK(buffer.substr(at - kActionKey.size(), kActionKey.size()) == kActionKey);
        firstCodes.try_emplace(line.button, at);
      }
    }
    for (const auto& [button, at] : firstCodes) {
      if (lookUps-- <= 0) return;
      SV_FUZZ_CHECK(sv::FindActionCode(buffer, program, button) == at);
    }
  }
}

// Applies a code to one button of one program, as the key editor's Apply does, and checks that
// the buffer changed in that button's code alone; Save then writes exactly the buffer.
void CheckSave(const std::string& map, FuzzedDataProvider& choices) {
  sv::SimPlatform sim;
  const sv::ConfigPaths paths = sv::ConfigPaths::In("/opt/sonavista/config");
  sim.files.PutFile(paths.mapFile, map);
  SilentMessages messages;
  sv::SetupServices services(sim.platform, messages, paths, [](std::string_view) {});
  ClosedEditorView view;
  auto slots = std::make_unique<sv::SlotTable>();
  sv::MapEditorPresenter editor(services, view, *slots);
  SV_FUZZ_CHECK(editor.Form_Load());
  SV_FUZZ_CHECK(editor.buffer() == map);

  for (int change = 0; change < kChanges && !editor.form().programs.empty(); ++change) {
    const auto& programs = editor.form().programs;
    editor.App_List_Click(Pick(choices, programs.size()));
    const int row = Pick(choices, editor.form().rows.size());
    std::string code = choices.ConsumeBytesAsString(sv::kActionCodeLength);
    if (editor.form().rows.empty()) continue;
    editor.ListView1_Click(row);
    const std::string program = programs[std::size_t(editor.form().selectedProgram)];
    const std::string button = editor.form().rows[std::size_t(row)].button;
    code.resize(sv::kActionCodeLength, '0');

    const std::string before = editor.buffer();
    const auto at = sv::FindActionCode(before, program, button);
    editor.SaveMapFile(code);
    const std::string& after = editor.buffer();
    SV_FUZZ_CHECK(after.size() == before.size());
    if (!at) {
      SV_FUZZ_CHECK(after == before);
      continue;
    }
    SV_FUZZ_CHECK(after.substr(*at, sv::kActionCodeLength) == code);
    SV_FUZZ_CHECK(after.substr(0, *at) == before.substr(0, *at));
    SV_FUZZ_CHECK(after.substr(*at + sv::kActionCodeLength) ==
                  before.substr(*at + sv::kActionCodeLength));
  }
  editor.Cmd_OK_Click();
  SV_FUZZ_CHECK(sim.files.Content(paths.mapFile) == editor.buffer());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes choose the edits, a program, a row and eight bytes of code each; the rest is
  // the file.
  const std::size_t choiceBytes = std::min<std::size_t>(size, kChoiceBytes);
  FuzzedDataProvider choices(data, choiceBytes);
  const std::string map(reinterpret_cast<const char*>(data) + choiceBytes, size - choiceBytes);
  CheckParsers(map);
  CheckSave(map, choices);
  return 0;
}
