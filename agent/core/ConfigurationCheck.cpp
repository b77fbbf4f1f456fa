#include "ConfigurationCheck.h"

#include <charconv>

#include "AgentConfiguration.h"
#include "ConfigFile.h"

namespace sv {

namespace {

void PrintTable(const AgentConfiguration& configuration, std::ostream& out) {
  const auto& v = configuration.values();
  out << "config\t" << int(v.programCount) << '\t' << int(v.buttonCount) << '\t'
      << v.volumeRepeatDelay << '\t' << v.buttonRepeatDelay << '\t' << v.tickIntervalMs << '\t'
      << v.readTimeoutMs << '\t' << int(v.aaAllowance) << '\n';
  out << "mouse_speed\t" << configuration.mouseSpeed() << '\n';
  const auto& programs = configuration.programs();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const auto& p = programs[i];
    out << "entry\t" << i << '\t' << p.name << '\t' << p.path << '\t' << p.map.programId << '\t'
        << p.map.appName << '\t' << p.map.appClass << '\t' << p.map.appFile;
    for (const auto& code : p.map.actionCodes) out << '\t' << code;
    out << '\n';
  }
}

}  // namespace

int RunConfigurationCheck(const Files& files, const ConfigPaths& paths, std::ostream& out,
                          std::ostream& err) {
  AgentConfiguration configuration(
      files, paths, [&err](std::string_view text) { err << "warning: " << text << '\n'; },
      [&err](std::string_view reason) { err << "reason: " << reason << '\n'; });
  if (!configuration.ReadInstallation()) return 1;
  // A first run would start the setup tool here and wait for it; the check only says so.
  if (!configuration.DeviceFileExists()) err << "warning: " << kFirstRunMessage << '\n';
  if (!configuration.LoadPrograms()) return 1;
  PrintTable(configuration, out);
  return 0;
}

int PrintCheckValue(std::span<const std::string_view> values, std::ostream& out,
                    std::ostream& err) {
  if (values.size() != 7) {
    err << "--check-value takes the seven values of config.ini lines 1 to 7\n";
    return 2;
  }
  std::array<std::int64_t, 7> numbers{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    auto text = values[i];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), numbers[i]);
    if (ec != std::errc{} || end != text.data() + text.size()) {
      err << "not a whole number: " << text << '\n';
      return 2;
    }
  }
  auto check = CheckValue(numbers);
  if (!check) {
    err << "a value is too large for the check\n";
    return 2;
  }
  out << *check << '\n';
  return 0;
}

}  // namespace sv
