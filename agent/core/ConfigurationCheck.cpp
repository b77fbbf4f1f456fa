/*
 * Backs the --check and --check-value options. RunConfigurationCheck makes the same reads as
 * start-up, in the same order, with callbacks that write to the error stream; it then adds notes
 * and prints a tab-separated table. PrintCheckValue parses seven whole numbers, lets
 * RefusalOfValues veto them, and prints the result of CheckValue.
 */
#include "ConfigurationCheck.h"

#include <charconv>

#include "AgentConfiguration.h"
#include "ConfigFile.h"

namespace sv {

namespace {

void PrintTable(const AgentConfiguration& configuration, std::ostream& out) {
  const auto& v = configuration.values();
  // The int casts make these fields print as numbers, whatever type they are stored in.
  out << "config\t" << int(v.programCount) << '\t' << int(v.buttonCount) << '\t'
      << v.volumeRepeatDelay << '\t' << v.buttonRepeatDelay << '\t' << v.tickIntervalMs << '\t'
      << v.readTimeoutMs << '\t' << int(v.aaAllowance) << '\n';
  out << "mouse_speed\t" << configuration.mouseSpeed() << '\n';
  const auto& programs = configuration.programs();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const auto& p = programs[i];
    // One line for each table entry, indexed from 0 (the notes below number keys from 1), followed
    // by each of its action codes.
    out << "entry\t" << i << '\t' << p.name << '\t' << p.path << '\t' << p.map.programId << '\t'
        << p.map.appName << '\t' << p.map.appClass << '\t' << p.map.appFile;
    for (const auto& code : p.map.actionCodes) out << '\t' << code;
    out << '\n';
  }
}

// What would make the agent do nothing where the user expects something, though it starts.
void PrintNotes(const Files& files, const AgentConfiguration& configuration, std::ostream& err) {
  const int interval = configuration.values().tickIntervalMs;
  if (interval <= 0) {
    err << "note: the tick interval (config.ini line 5) is " << interval
        << " ms: the agent will never read the receiver\n";
  }
  const auto& programs = configuration.programs();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    // Keys named "None" have no program to check.
    if (programs[i].name == "None") continue;
    if (auto runnable = files.CheckExecutable(programs[i].path); !runnable) {
      err << "note: application key " << i + 1 << " (" << programs[i].name
          << ") cannot start its program: " << runnable.error().message << '\n';
    }
  }
}

}  // namespace

int RunConfigurationCheck(const Files& files, const ConfigPaths& paths, std::ostream& out,
                          std::ostream& err) {
  AgentConfiguration configuration(
      files, paths, [&err](std::string_view text) { err << "warning: " << text << '\n'; },
      [&err](std::string_view, std::string_view reason) { err << "reason: " << reason << '\n'; });
  // Each return of 1 matches a point where start-up would end; a missing device file only warns,
  // because no setup tool is run here.
  if (!configuration.ReadInstallation()) return 1;
  // A first run would start the setup tool here and wait for it; the check only says so.
  if (!configuration.DeviceFileExists()) err << "warning: " << kFirstRunMessage << '\n';
  if (!configuration.LoadPrograms()) return 1;
  PrintNotes(files, configuration, err);
  PrintTable(configuration, out);
  return 0;
}

int PrintCheckValue(std::span<const std::string_view> values, std::ostream& out,
                    std::ostream& err) {
  if (values.size() != 7) {
    err << "sonavista: --check-value takes the seven values of config.ini lines 1 to 7\n";
    return 2;
  }
  // Anything outside the int64 range fails in from_chars and is refused below.
  std::array<std::int64_t, 7> numbers{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto text = values[i];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), numbers[i]);
    // The whole text must be consumed: "12ms" stops at 'm' and is refused, and so are a leading
    // '+' and spaces, which from_chars does not accept.
    if (ec != std::errc{} || end != text.data() + text.size()) {
      err << "sonavista: --check-value: not a whole number: " << text << '\n';
      return 2;
    }
  }
  // A check value for values the agent refuses would only lead to "Invalid Config file".
  if (auto refusal = RefusalOfValues(numbers)) {
    err << "sonavista: --check-value: config.ini " << *refusal << '\n';
    return 2;
  }
  // This is reached only after RefusalOfValues found nothing to refuse.
  out << *CheckValue(numbers) << '\n';
  return 0;
}

}  // namespace sv
