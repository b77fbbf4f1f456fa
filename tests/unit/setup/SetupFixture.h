#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DeviceSetupPresenter.h"
#include "SetupServices.h"
#include "SimPlatform.h"

namespace sv::testing {

// The message window as the presenters see it: a label of 6 pixels per character and 13 per
// line, a title of 7 pixels per character and 90 for the frame's buttons; every showing is kept.
class FakeMessageView final : public MessageView {
 public:
  struct Shown {
    std::string title;
    std::string text;
    MessageLayout layout;
  };

  Size LabelSize(std::string_view text) override {
    int lines = 1, width = 0, longest = 0;
    for (char c : text) {
      if (c == '\n') {
        ++lines;
        width = 0;
      } else {
        longest = std::max(longest, width += 6);
      }
    }
    return {longest, 13 * lines};
  }
  int TitleWidth(std::string_view title) override { return 7 * int(title.size()) + 90; }
  void ShowModal(std::string_view title, std::string_view text,
                 const MessageLayout& layout) override {
    shown.push_back({std::string(title), std::string(text), layout});
  }

  std::vector<Shown> shown;
};

// The Device Setup window as the presenter sees it. Presented, it stands on the simulated
// desktop under its title until it closes; a close asks the presenter first, as the real
// window's close event does.
class FakeDeviceSetupView final : public DeviceSetupView {
 public:
  explicit FakeDeviceSetupView(SimWindows& desktop) : desktop_(desktop) {}

  void Present(const DeviceSetupForm& form) override {
    ++presented;
    if (window == 0 && !closed) window = desktop_.Open({"keyloom", form.title});
  }
  Size FrameSize() override { return {517, 552}; }
  void MoveTo(Point topLeft) override { moves.push_back(topLeft); }
  std::optional<std::string> BrowseForProgram(const std::string& startDirectory) override {
    browsedFrom.push_back(startDirectory);
    return browseResult;
  }
  void ShowEditor() override { ++editorShown; }
  void Unload() override {
    if (!presenter->Form_QueryUnload()) return;
    closed = true;
    if (window != 0) desktop_.Close(window);
    window = 0;
  }

  DeviceSetupPresenter* presenter = nullptr;
  int presented = 0;
  std::vector<Point> moves;
  std::optional<std::string> browseResult;
  std::vector<std::string> browsedFrom;
  int editorShown = 0;
  bool closed = false;
  WindowId window = 0;

 private:
  SimWindows& desktop_;
};

inline std::string MapSection(const std::string& id, const std::string& name,
                              const std::string& file) {
  return id + "App_Name = " + name + "\r\nApp_Class = " + name + "\r\nApp_File = " + file +
         "\r\nPlay_ACTION = 00000020\r\nStop_ACTION = 00001150\r\nMute_ACTION = 0000004d"
         "\r\nBack_ACTION = 00000025\r\nFwd_ACTION = 00000027\r\n\r\n";
}

inline std::string MapFile(const std::string& sections) {
  return "Multi-Media Control Map File\r\n\r\n" + sections + "- END -\r\n";
}

// Three players; their programs are installed in /usr/bin under other names than their own.
inline const std::string kThreePlayers =
    MapFile(MapSection("000", "Player A", "player-a") + MapSection("001", "Player B", "player-b") +
            MapSection("002", "Player C", "player-c"));

inline std::string DeviceFile(const std::string& speedLine,
                              const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text = "Multi-Media Control Device Setup File\r\n\r\n" + speedLine + "\r\n\r\n";
  for (const auto& [name, path] : pairs) text += "App_Name = " + name + "\r\n" + path + "\r\n";
  return text + "\r\n- END -\r\n";
}

inline const IconImage kPlayerIcon{2, 1, {0xFF102030, 0x80FFFFFF}};

// The setup tool installed in /opt/sonavista beside its config/, with the three players' map and
// no device.txt yet (a first run).
struct SetupBench {
  SetupBench() {
    sim.files.PutFile(paths.mapFile, kThreePlayers);
    view.presenter = &presenter;
    services.LocateProgramFiles();
  }

  void PutDevice(const std::string& text) { sim.files.PutFile(paths.deviceFile, text); }
  std::optional<std::string> Device() const { return sim.files.Content(paths.deviceFile); }
  void LoadOrFail() {
    ASSERT_TRUE(presenter.Form_Load()) << ::testing::PrintToString(sim.messages.texts());
  }
  const SlotForm& Slot(int slot) const { return presenter.form().appSlots[std::size_t(slot)]; }

  SimPlatform sim;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  FakeMessageView messageView;
  std::vector<std::string> reported;
  SetupServices services{sim.platform, messageView, paths,
                         [this](std::string_view text) { reported.emplace_back(text); }};
  FakeDeviceSetupView view{sim.windows};
  DeviceSetupPresenter presenter{services, view, BuiltSetupVersion()};
};

class SetupFixture : public ::testing::Test, public SetupBench {};

}  // namespace sv::testing
