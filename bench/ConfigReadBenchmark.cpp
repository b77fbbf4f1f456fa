// How long the agent takes to load mapping.txt, and how much memory it needs for it, for files
// far beyond what an installation brings: the time per load and the peak resident memory.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ConfigPaths.h"
#include "LinuxFiles.h"
#include "MapFile.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1 << 20;

// The resident set's high-water mark in bytes ("VmHWM"), or 0 when it cannot be read.
std::size_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

// Gives memory freed by earlier runs back to the system and lets the high-water mark fall back
// to what is resident now, so that each run sees its own peak.
void ResetPeakResident() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// A configuration directory in a private temporary directory, removed at the end.
class ConfigDirectory {
 public:
  ConfigDirectory() {
    std::string pattern = (fs::temp_directory_path() / "sv-bench.XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directories(root_ / "config");
    paths_ = ConfigPaths::In((root_ / "config").string());
  }
  ~ConfigDirectory() { fs::remove_all(root_); }

  const ConfigPaths& paths() const { return paths_; }

 private:
  fs::path root_;
  ConfigPaths paths_;
};

// Writes `size` CR characters after `head`, in pieces, so that the writer holds no copy.
void WriteCrs(const std::string& path, const std::string& head, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file << head;
  const std::string piece(kMiB, '\r');
  for (std::size_t left = size - head.size(); left > 0;) {
    std::size_t n = std::min(left, piece.size());
    file.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

std::string SectionName(int index) { return "Player " + std::to_string(index); }

// A map of `size` bytes or a little more with as many five-button sections as fit.
void WriteManySections(const std::string& path, std::size_t size) {
  std::ofstream file(path, std::ios::binary);
  file << "Multi-Media Control Map File\r\n\r\n";
  std::size_t written = 0;
  for (int i = 0; written < size; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%03d", i % 1000);
    std::string section = std::string(id) + "App_Name = " + SectionName(i) +
                          "\r\nApp_Class = player\r\nApp_File = player\r\n"
                          "Play_ACTION = 00000020\r\nStop_ACTION = 00001150\r\n"
                          "Next_ACTION = 0000004e\r\nBack_ACTION = 00000025\r\n"
                          "Fwd_ACTION = 00000027\r\n\r\n";
    file << section;
    written += section.size();
  }
  file << "- END -\r\n";
}

// Loads the map into a table of `programs` entries named `name(i)`, once per iteration.
template <typename NameFn>
void LoadMap(benchmark::State& state, const ConfigPaths& paths, int programs, NameFn name) {
  LinuxFiles files;
  ProgramTable table = MakeProgramTable(programs, 5);
  for (int i = 0; i < programs; ++i) table[i].name = name(i);
  int warnings = 0;
  ShowWarningFn warn = [&warnings](std::string_view) { ++warnings; };
  ResetPeakResident();
  const std::size_t before = PeakResidentBytes();
  for (auto _ : state) {
    auto loaded = LoadMapFile(files, paths, table, 5, warn, warn);
    benchmark::DoNotOptimize(loaded);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentBytes()) / kMiB;
  state.counters["rss_growth_MiB"] = static_cast<double>(PeakResidentBytes() - before) / kMiB;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(paths.mapFile)) / kMiB;
}

// 100 MB of CR: 100 million empty lines, and no header.
void BM_LoadMap_AllCr100MB(benchmark::State& state) {
  ConfigDirectory directory;
  WriteCrs(directory.paths().mapFile, "", 100 * 1000 * 1000);
  LoadMap(state, directory.paths(), 3, [](int) { return std::string("None"); });
}

// The largest map the agent reads, 16 MiB: the header, then empty lines to the end.
void BM_LoadMap_HeaderThenCr16MiB(benchmark::State& state) {
  ConfigDirectory directory;
  WriteCrs(directory.paths().mapFile, "Multi-Media Control Map File\r\n\r\n", 16 * kMiB);
  LoadMap(state, directory.paths(), 3, [](int) { return std::string("None"); });
}

// 10 MB of sections and 255 programs, spread over the file.
void BM_LoadMap_255Programs10MB(benchmark::State& state) {
  ConfigDirectory directory;
  WriteManySections(directory.paths().mapFile, 10 * 1000 * 1000);
  LoadMap(state, directory.paths(), 255, [](int i) { return SectionName(i * 150); });
}

// The reader alone, past the size limit: the header, then 100 MB of empty lines in memory.
void BM_LoadMapEntries_HeaderThenCr100MB(benchmark::State& state) {
  std::string text = "Multi-Media Control Map File\r\n\r\n";
  text.resize(100 * 1000 * 1000, '\r');
  const std::string_view names[] = {"None", "None", "None"};
  const ShowWarningFn warn = [](std::string_view) {};
  ResetPeakResident();
  const std::size_t before = PeakResidentBytes();
  for (auto _ : state) benchmark::DoNotOptimize(LoadMapEntries(text, names, 5, warn, warn));
  state.counters["rss_growth_MiB"] = static_cast<double>(PeakResidentBytes() - before) / kMiB;
}

BENCHMARK(BM_LoadMap_AllCr100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMap_HeaderThenCr16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMap_255Programs10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMapEntries_HeaderThenCr100MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sv

BENCHMARK_MAIN();
