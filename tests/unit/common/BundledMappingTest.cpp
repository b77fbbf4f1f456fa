/*
 * Reads the mapping file kept in the source tree and checks it against the layout the agent and
 * the map editor rely on. SetUp splits the text at CR LF, skips two header lines and parses
 * sections into Section values until a "- END -" line, failing when a section is cut short; every
 * test then reads text, lines, sections and endLine. Each section is a line with a three-character
 * id and "App_Name = ", then App_Class and App_File lines, kButtons button lines holding "_ACTION
 * = ", and one empty line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "ActionCode.h"
#include "MapFile.h"
#include "TextLines.h"

namespace sv {
namespace {

constexpr int kButtons = 5;
constexpr std::string_view kActionKey = "_ACTION = ";

struct Button {
  std::string name;
  std::string code;
};

struct Section {
  std::string id;
  std::string name;
  std::string appClass;
  std::string appFile;
  std::vector<Button> buttons;
};

std::string ReadBundledMapping() {
  // Binary mode passes CR LF pairs to the tests unchanged; a missing file gives an empty string,
  // which SetUp reports.
  std::ifstream in(SV_SOURCE_DIR "/data/config/mapping.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits at CR LF only, so that a stray CR or LF stays visible inside a line.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text after the last CR LF is dropped, and a final CR LF adds no empty line at the end.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

std::string After(const std::string& line, std::string_view key) {
  const auto at = line.find(key);
  // An absent key gives an empty string, which the tests then flag as an empty class or file.
  return at == std::string::npos ? std::string{} : line.substr(at + key.size());
}

class BundledMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    text = ReadBundledMapping();
    ASSERT_FALSE(text.empty()) << "data/config/mapping.txt is missing or empty";
    lines = CrLfLines(text);
    ASSERT_GE(lines.size(), 3u);
    std::size_t i = 2;
    while (i < lines.size() && lines[i] != "- END -") {
      // The button lines and the empty line end at index i + 3 + kButtons, which must exist.
      ASSERT_LE(i + 3 + kButtons, lines.size() - 1) << "section cut short at line " << i + 1;
      Section s;
      s.id = lines[i].substr(0, 3);
      // The name starts at column 14: three characters of id plus the 11 of "App_Name = ".
      ASSERT_EQ(lines[i].substr(3, 11), "App_Name = ") << lines[i];
      s.name = lines[i].substr(14);
      ASSERT_EQ(lines[i + 1].rfind("App_Class = ", 0), 0u) << lines[i + 1];
      s.appClass = After(lines[i + 1], "App_Class = ");
      ASSERT_EQ(lines[i + 2].rfind("App_File = ", 0), 0u) << lines[i + 2];
      s.appFile = After(lines[i + 2], "App_File = ");
      for (int b = 0; b < kButtons; ++b) {
        const std::string& line = lines[i + 3 + b];
        const auto at = line.find(kActionKey);
        ASSERT_NE(at, std::string::npos) << line;
        s.buttons.push_back({line.substr(0, at), line.substr(at + kActionKey.size())});
      }
      EXPECT_EQ(lines[i + 3 + kButtons], "") << "no empty line after section " << s.id;
      sections.push_back(s);
      // A section takes 4 + kButtons lines, nine with five buttons.
      i += 4 + kButtons;
    }
    // endLine is the "- END -" line, or lines.size() if none was found.
    endLine = i;
  }

  std::string text;
  std::vector<std::string> lines;
  std::vector<Section> sections;
  std::size_t endLine = 0;
};

TEST_F(BundledMapping, EndsEveryLineWithCrLf) {
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "lone CR at " << i;
    }
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "lone LF at " << i;
    }
  }
}

TEST_F(BundledMapping, HasTheHeaderTheSectionsAndTheEndMarker) {
  EXPECT_EQ(lines[0], kMapFileHeader);
  EXPECT_EQ(text.rfind(kMapFileHeader, 0), 0u);
  EXPECT_EQ(lines[1].find("App_Name = "), std::string::npos);
  EXPECT_EQ(lines[1].find(kActionKey), std::string::npos);
  ASSERT_LT(endLine, lines.size()) << "no \"- END -\" line";
  EXPECT_EQ(endLine, lines.size() - 1) << "lines after \"- END -\"";
  EXPECT_GE(sections.size(), 8u);
}

TEST_F(BundledMapping, NumbersSectionsInFileOrderAndNamesThemUniquely) {
  std::set<std::string> names;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const Section& s = sections[k];
    const std::string number = std::to_string(k);
    // Ids are the section's index padded to three digits, so the eighth section is "007".
    EXPECT_EQ(s.id, std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number);
    EXPECT_FALSE(s.name.empty());
    EXPECT_EQ(Trim(s.name), s.name) << "blanks around \"" << s.name << "\"";
    EXPECT_NE(s.name, "None");
    EXPECT_TRUE(names.insert(s.name).second) << "duplicate name " << s.name;
    EXPECT_FALSE(s.appClass.empty()) << s.name;
    EXPECT_EQ(Trim(s.appClass), s.appClass) << s.name;
    EXPECT_FALSE(s.appFile.empty()) << s.name;
    EXPECT_NE(s.appFile.front(), '/') << "App_File is relative: " << s.appFile;
  }
}

TEST_F(BundledMapping, StoresKeyStrokesAsTheEditorWritesThem) {
  for (const Section& s : sections) {
    std::set<std::string> buttonNames;
    for (const Button& b : s.buttons) {
      SCOPED_TRACE(s.name + " / " + b.name);
      EXPECT_FALSE(Trim(b.name).empty());
      EXPECT_TRUE(buttonNames.insert(b.name).second) << "duplicate button name";
      ASSERT_EQ(b.code.size(), 8u) << b.code;
      // Reformatting from the key and the modifier set read back must give the same text, so
      // stored codes are lower case with their modifiers packed in the editor's order.
      const std::uint32_t value = ParseActionCode(b.code);
      ASSERT_NE(ActionKey(value), 0) << b.code;
      bool shift = false, ctrl = false, alt = false;
      for (std::uint8_t modifier : ActionModifierKeys(value)) {
        shift |= modifier == kVirtualKeyShift;
        ctrl |= modifier == kVirtualKeyCtrl;
        alt |= modifier == kVirtualKeyAlt;
      }
      EXPECT_EQ(FormatActionCode(shift, ctrl, alt, ActionKey(value)), b.code);
    }
  }
}

// The agent's own reader finds every section by its name and gets back what was written.
TEST_F(BundledMapping, ReadsBackThroughTheAgentsReader) {
  std::vector<std::string> warnings;
  const ShowWarningFn warn = [&warnings](std::string_view w) { warnings.emplace_back(w); };
  std::vector<std::string_view> names;
  for (const Section& s : sections) names.push_back(s.name);
  // Both warning callbacks collect into one list; entries come back in the order of names, and
  // programId matches the section's place in the file.
  const auto entries = LoadMapEntries(text, names, kButtons, warn, warn);
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const Section& s = sections[k];
    const auto& entry = entries[k];
    ASSERT_TRUE(entry) << s.name;
    EXPECT_EQ(entry->programId, static_cast<int>(k));
    EXPECT_EQ(entry->appClass, s.appClass);
    EXPECT_EQ(entry->appFile, s.appFile);
    for (int b = 0; b < kButtons; ++b) EXPECT_EQ(entry->actionCodes[b], s.buttons[b].code);
  }
  EXPECT_TRUE(warnings.empty());
}

// The map editor patches a code by searching the bytes for "App_Name = " and the program name,
// then for the button name and "_ACTION = "; each search must land on that button's own line.
TEST_F(BundledMapping, EditorSearchFindsEachButtonsOwnLine) {
  for (const Section& s : sections) {
    const std::string nameLine = s.id + "App_Name = " + s.name + "\r\n";
    const std::size_t sectionAt = text.find(nameLine);
    ASSERT_NE(sectionAt, std::string::npos);
    // Searching from after the header must reach this section's own name line first, not a name
    // line further up that begins with this name.
    const std::size_t foundName = text.find("App_Name = " + s.name, kMapFileHeader.size());
    EXPECT_EQ(foundName, sectionAt + 3) << "another name starts with " << s.name;
    for (const Button& b : s.buttons) {
      const std::size_t expected = text.find("\r\n" + b.name + std::string(kActionKey), sectionAt);
      // The button search starts after the name and must land just after the CR LF that opens the
      // button's own line; 11 is the length of "App_Name = ".
      const std::size_t found =
          text.find(b.name + std::string(kActionKey), foundName + 11 + s.name.size());
      EXPECT_EQ(found, expected + 2) << s.name << " / " << b.name;
    }
  }
}

}  // namespace
}  // namespace sv
