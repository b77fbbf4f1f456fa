#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Agent.h"
#include "TrayPresenter.h"
#include "core/AgentFixture.h"

namespace sv::testing {

// A dialog as the presenters see it. Shown, it stands on the simulated desktop under its title
// until it is unloaded; `whileShown` runs in place of the modal loop (ticks, clicks).
template <typename View>
class FakeDialog : public View {
 public:
  FakeDialog(SimWindows& desktop, std::string title)
      : desktop_(desktop), title_(std::move(title)) {}

  Size FrameSize() override { return frame; }
  void MoveTo(Point topLeft) override { moves.push_back(topLeft); }
  void ShowModal() override {
    ++shows;
    window_ = desktop_.Open({"Qt", title_});
    if (onShown) onShown();
    if (whileShown) whileShown();
    Close();
  }
  void Unload() override {
    if (!Loaded()) return;
    ++unloads;
    Close();
  }
  bool Loaded() const override { return window_ != 0; }
  void BringToFront() override { ++broughtToFront; }

  Size frame;
  std::vector<Point> moves;
  int shows = 0;
  int unloads = 0;
  int broughtToFront = 0;
  std::function<void()> onShown;
  std::function<void()> whileShown;

 private:
  void Close() {
    if (window_ != 0) desktop_.Close(window_);
    window_ = 0;
  }

  SimWindows& desktop_;
  std::string title_;
  WindowId window_ = 0;
};

// A title bar 20 pixels high and a 1-pixel border, as a window manager might add.
inline constexpr int kTitleBar = 20;
inline constexpr int kBorder = 1;

class FakeShutDownView final : public FakeDialog<ShutDownView> {
 public:
  explicit FakeShutDownView(SimWindows& desktop)
      : FakeDialog(desktop, std::string(kShutDownForm.title)) {
    frame = {kShutDownForm.client.width, kShutDownForm.client.height};
  }
  void Present(const ShutDownForm&) override { ++presented; }
  void SetTopMost(bool on) override { topMost = on; }

  // The "Shut down" button on the screen, once the window stands where it was moved to.
  Rect ShutDownButtonOnScreen() const {
    const Rect button = kShutDownForm.cmdShutDown.rect;
    return {moves.back().x + kBorder + button.left, moves.back().y + kTitleBar + button.top,
            button.width, button.height};
  }

  int presented = 0;
  bool topMost = false;
};

class FakeAboutView final : public FakeDialog<AboutView> {
 public:
  explicit FakeAboutView(SimWindows& desktop) : FakeDialog(desktop, "About Sonavista 100") {
    frame = {300, 185};
  }
  void Present(const AboutForm& form) override { presented.push_back(form); }

  std::vector<AboutForm> presented;
};

class FakeTrayView final : public TrayView {
 public:
  std::optional<TrayKind> AddIcon(TrayPicture picture, std::string_view text) override {
    ++adds;
    if (!trayAvailable) return std::nullopt;
    pictures.push_back(picture);
    tip = text;
    shown = true;
    return kind;
  }
  void WatchForTray(std::function<void()> appeared) override { trayAppeared = std::move(appeared); }
  void ShowPicture(TrayPicture picture) override { pictures.push_back(picture); }
  void RemoveIcon() override { shown = false; }
  void SetMenuColour(Colour colour) override { menuColour = colour; }
  std::optional<int> PopUpMenu() override {
    ++menus;
    if (whileMenuShown) whileMenuShown();
    return choice;
  }
  void PostClose() override { ++closesPosted; }
  void UnloadTrayForm() override { unloaded = true; }

  // A panel with a tray of this kind starts: the icon goes in when the form is watching for it.
  void TrayStarts(TrayKind startedKind = TrayKind::XEmbed) {
    trayAvailable = true;
    kind = startedKind;
    if (auto appeared = std::exchange(trayAppeared, {})) appeared();
  }

  bool trayAvailable = true;
  TrayKind kind = TrayKind::XEmbed;    // of the tray the icon goes into
  std::function<void()> trayAppeared;  // set while the form watches for a tray
  int adds = 0;
  std::vector<TrayPicture> pictures;
  std::string tip;
  bool shown = false;
  Colour menuColour;
  int menus = 0;
  std::optional<int> choice;
  std::function<void()> whileMenuShown;
  int closesPosted = 0;
  bool unloaded = false;
};

inline constexpr char kSetupTool[] = "/opt/sonavista/keyloom";
inline constexpr std::uint8_t kPower = 0x50, kApplicationKey0 = 0x10, kMouseMove = 0x40;

// The installation of AgentBench: Player A on the first application key, the setup tool, the
// receiver plugged in.
inline void InstallAgent(SimPlatform& sim) {
  const ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  sim.files.PutFile(paths.configIni, ConfigLines{}.Text());
  sim.files.PutFile(paths.mapFile, kMapping);
  sim.files.PutFile(paths.deviceFile, FormatDeviceFile(5, {{{"Player A", "/usr/bin/player-a"},
                                                            {"Player B", "/usr/bin/player-b"},
                                                            {"None", "Not Set"}}}));
  sim.files.PutFile(kSetupTool, "");
  sim.files.PutFile("/usr/bin/player-a", "");
  sim.hid.Plug(kReceiver, kReceiverIds);
}

// The installed agent with the real tray presenters over fake views.
struct TrayBench {
  TrayBench() {
    InstallAgent(sim);
    tray.Attach(agent);
    shutDownView.onShown = [this] {
      tray.shutDown().PlaceCursor(shutDownView.ShutDownButtonOnScreen());
    };
  }

  void StartOrFail() {
    ASSERT_TRUE(agent.Start()) << ::testing::PrintToString(sim.messages.texts());
  }
  void Tick(std::uint8_t key, std::uint8_t x = 0, std::uint8_t y = 0) {
    sim.hid.QueueReport(kReceiver, {0, key, x, y});
    ASSERT_TRUE(sim.timer.Fire());
  }
  void IdleTick() { ASSERT_TRUE(sim.timer.Fire()); }
  int SetupStarts() const {
    return static_cast<int>(std::count(sim.processes.starts.begin(), sim.processes.starts.end(),
                                       std::string(kSetupTool)));
  }

  SimPlatform sim;
  FakeTrayView trayView;
  FakeShutDownView shutDownView{sim.windows};
  FakeAboutView aboutView{sim.windows};
  std::vector<std::string> notices;
  TrayPresenter tray{sim.platform, trayView, shutDownView, aboutView,
                     [this](std::string_view line) { notices.emplace_back(line); }};
  Agent agent{sim.platform, tray, tray, AgentHooks{}};
};

class TrayFixture : public ::testing::Test, public TrayBench {};

}  // namespace sv::testing
