// What the agent and the setup tool spend in their own code: decoding a report, one idle tick and
// one dispatch on the simulated platform, loading maps of 100 and 10 000 programs, and the map
// editor's save.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AgentFixture.h"
#include "LinuxFiles.h"
#include "MapBuffer.h"
#include "MapFile.h"
#include "ReportDecoder.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

// A private temporary directory, removed at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "sv-bench.XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() { fs::remove_all(root_); }
  std::string Path(const std::string& name) const { return (root_ / name).string(); }

 private:
  fs::path root_;
};

std::string MapOf(int programs) {
  std::string text = "Multi-Media Control Map File\r\n\r\n";
  for (int i = 0; i < programs; ++i) {
    char id[4];
    std::snprintf(id, sizeof id, "%03d", i % 1000);
    text += testing::MapSection(id, "Player " + std::to_string(i), "player");
  }
  return text + "- END -\r\n";
}

void BM_DecodeReport(benchmark::State& state) {
  const std::array<std::vector<std::uint8_t>, 4> reports = {{
      {0x00, 0x00, 0x00, 0x00},  // idle
      {0x00, 0x50, 0x00, 0x00},  // a button
      {0x00, 0x10, 0x03, 0xFF},  // a movement
      {0x00, 0xAA, 0x00, 0x00},  // a repeat
  }};
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& report = reports[next++ % reports.size()];
    std::uint8_t allowance = 2;
    std::uint32_t code = 0;
    if (ClassifyReport(report, allowance) == ReportKind::Decode) code = DecodeKeyReport(report);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_DecodeReport);

// One tick of a started agent whose receiver sends an idle report: the watch asked, the report
// read and decoded, nothing dispatched.
void BM_IdleTick(benchmark::State& state) {
  testing::AgentBench bench;
  if (!bench.Start()) return state.SkipWithError("the agent did not start");
  for (auto _ : state) bench.sim.timer.Fire();
}
BENCHMARK(BM_IdleTick);

// The dispatch of a mouse movement, the most frequent button while it is held.
void BM_DispatchMouseMove(benchmark::State& state) {
  testing::AgentBench bench;
  if (!bench.Start()) return state.SkipWithError("the agent did not start");
  Dispatcher& dispatcher = bench.agent.dispatcher();
  const auto& configuration = bench.agent.configuration();
  for (auto _ : state) {
    dispatcher.DispatchButton(0x04830100, configuration.programs(), configuration.mouseSpeed());
  }
}
BENCHMARK(BM_DispatchMouseMove);

// mapping.txt of state.range(0) programs, loaded into a table of as many.
void BM_LoadMap(benchmark::State& state) {
  const int programs = static_cast<int>(state.range(0));
  TemporaryDirectory directory;
  ConfigPaths paths = ConfigPaths::In(directory.Path(""));
  std::ofstream(paths.mapFile, std::ios::binary) << MapOf(programs);
  LinuxFiles files;
  ProgramTable table = MakeProgramTable(programs, 5);
  for (int i = 0; i < programs; ++i) table[i].name = "Player " + std::to_string(i);
  ShowWarningFn ignore = [](std::string_view) {};
  for (auto _ : state) {
    auto loaded = LoadMapFile(files, paths, table, 5, ignore, ignore);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadMap)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The map editor's save of a 100-program map: one code changed in the buffer, the file replaced.
void BM_MapBufferSave(benchmark::State& state) {
  TemporaryDirectory directory;
  const std::string path = directory.Path("mapping.txt");
  std::string buffer = MapOf(100);
  LinuxFiles files;
  const auto at = FindActionCode(buffer, "Player 57", "Stop");
  if (!at) return state.SkipWithError("no Stop action in the map");
  char code = '0';
  for (auto _ : state) {
    buffer[*at + 7] = code = code == '0' ? '1' : '0';
    auto written = files.WriteReplacing(path, buffer);
    if (!written) return state.SkipWithError(written.error().message.c_str());
  }
}
BENCHMARK(BM_MapBufferSave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sv

BENCHMARK_MAIN();
