#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Agent.h"
#include "ConfigFile.h"
#include "DeviceFile.h"
#include "SimPlatform.h"

namespace sv::testing {

// The tray form as the tests see it: the pictures shown, and the dialogs open.
class FakeTray final : public TrayIcon, public AgentWindows {
 public:
  void Load() override { loaded = true; }
  void SetTrayIconState(bool connected) override { iconStates.push_back(connected); }
  bool Unloaded() const override { return unloaded; }
  bool ActiveWindowIsTray() const override { return !dialogOpen; }
  void BringActiveWindowForward() override { ++broughtForward; }
  void ShowShutDownConfirmation() override {
    ++shutDownShown;
    dialogOpen = true;
    if (whileShutDownShown) whileShutDownShown();
    dialogOpen = false;
  }

  bool loaded = false;
  bool unloaded = false;
  std::vector<bool> iconStates;
  bool dialogOpen = false;
  int broughtForward = 0;
  int shutDownShown = 0;
  std::function<void()> whileShutDownShown;
};

inline constexpr char kReceiver[] = "/dev/hidraw3";
inline const HidAttributes kReceiverIds{0x0AD1, 0x17F2, 0x0105};

struct ConfigLines {
  std::int64_t programs = 3, buttons = 5, volumeDelay = 2, buttonDelay = 4, tick = 50,
               timeout = 200, allowance = 2;

  std::string Text() const {
    std::array<std::int64_t, 7> values{programs, buttons, volumeDelay, buttonDelay,
                                       tick,     timeout, allowance};
    std::string text;
    for (auto v : values) text += std::to_string(v) + "\r\n";
    return text + std::to_string(CheckValue(values).value_or(0)) + "\r\n";
  }
};

inline std::string MapSection(const std::string& id, const std::string& name,
                              const std::string& appClass) {
  return id + "App_Name = " + name + "\r\nApp_Class = " + appClass + "\r\nApp_File = " + name +
         "\r\nPlay_ACTION = 00000020\r\nStop_ACTION = 00001150\r\nMute_ACTION = 0000004d"
         "\r\nBack_ACTION = 00000025\r\nFwd_ACTION = 00000027\r\n\r\n";
}

inline const std::string kMapping = "Multi-Media Control Map File\r\n\r\n" +
                                    MapSection("000", "Player A", "PlayerA") +
                                    MapSection("001", "Player B", "PlayerB") + "- END -\r\n";

// An installed agent on the simulated platform: config.ini, a device setup that assigns
// Player A and Player B to the first two application keys, the map, the setup tool and both
// players' executables; the receiver plugged in.
struct AgentBench {
  AgentBench() {
    sim.files.PutFile(paths.configIni, ConfigLines{}.Text());
    sim.files.PutFile(paths.mapFile, kMapping);
    WriteDevice({{{"Player A", "/usr/bin/player-a"},
                  {"Player B", "/usr/bin/player-b"},
                  {"None", "Not Set"}}});
    sim.files.PutFile("/opt/sonavista/keyloom", "");
    sim.files.PutFile("/usr/bin/player-a", "");
    sim.files.PutFile("/usr/bin/player-b", "");
    sim.hid.Plug(kReceiver, kReceiverIds);
  }

  void WriteDevice(const std::array<ProgramAssignment, 3>& programs, std::int32_t speed = 5) {
    sim.files.PutFile(paths.deviceFile, FormatDeviceFile(speed, programs));
  }

  bool Start() { return agent.Start(); }

  void StartOrFail() {
    ASSERT_TRUE(agent.Start()) << ::testing::PrintToString(sim.messages.texts());
  }

  // One tick whose report carries the key byte (and movement bytes).
  void Tick(std::uint8_t key, std::uint8_t x = 0, std::uint8_t y = 0) {
    sim.hid.QueueReport(kReceiver, {0, key, x, y});
    ASSERT_TRUE(sim.timer.Fire());
  }
  // A tick on which the idle receiver sends nothing but an empty report.
  void IdleTick() { ASSERT_TRUE(sim.timer.Fire()); }

  std::uint32_t PreviousCode() { return agent.dispatcher().state().previousButtonCode; }

  SimPlatform sim;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  FakeTray tray;
  std::vector<std::string> log;
  std::vector<std::string> notices;
  Agent agent{sim.platform, tray, tray,
              AgentHooks{[this](std::string_view line) { log.emplace_back(line); },
                         [this](std::string_view line) { notices.emplace_back(line); }}};
};

class AgentFixture : public ::testing::Test, public AgentBench {};

}  // namespace sv::testing
