/*
 * Finds the icon named by the desktop entry that starts a given executable. The search runs over
 * the XDG data directories, user directory first. ApplicationIconFor walks each applications
 * directory in a fixed order and reads each desktop-file id only once. Entries count only when
 * they are visible Applications whose Exec program, resolved on PATH, is the same file as the
 * executable. ExecProgram takes the program from an Exec value, bare or quoted.
 */
#include "DesktopEntries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace sv {

namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    // Empty parts are dropped, so "a::b" gives "a" and "b".
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The keys of the [Desktop Entry] group that the search needs.
struct ApplicationEntry {
  std::string type;
  std::string exec;
  std::string icon;
  bool hidden = false;
};

// A string value with its escapes (\s \n \t \r \\) resolved.
std::string Unescape(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      text += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        text += ' ';
        break;
      case 'n':
        text += '\n';
        break;
      case 't':
        text += '\t';
        break;
      case 'r':
        text += '\r';
        break;
      default:
        // Any other escaped character is kept without its backslash: "\\\\" gives one backslash,
        // "\\x" gives "x".
        text += value[i];
    }
  }
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // A value made only of blanks becomes empty.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

ApplicationEntry ReadEntry(const fs::path& file) {
  ApplicationEntry entry;
  std::ifstream in(file);
  bool inMainGroup = false;
  for (std::string line; std::getline(in, line);) {
    // Strips the carriage return of CRLF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Only keys in the [Desktop Entry] group count; any other group header stops reading keys
      // until that group comes again.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inMainGroup || equals == std::string::npos) continue;
    // Blanks around the key and the value are trimmed: "Exec = foo" gives the key "Exec" and the
    // value "foo".
    const std::string_view key = TrimBlanks(std::string_view(line).substr(0, equals));
    const std::string value = Unescape(TrimBlanks(std::string_view(line).substr(equals + 1)));
    // A later line with the same key overrides an earlier one; localised keys such as "Icon[de]"
    // never match.
    if (key == "Type") entry.type = value;
    if (key == "Exec") entry.exec = value;
    if (key == "Icon") entry.icon = value;
    // Only the exact value "true" hides the entry.
    if (key == "Hidden") entry.hidden = value == "true";
  }
  return entry;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // True only for a regular file that this process may execute.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file a program name starts: itself when it names a directory, else the first executable
// of that name on PATH.
std::optional<std::string> ResolveProgram(const std::string& program) {
  // Any name containing a slash, relative or absolute, is returned without a PATH search or any
  // check.
  if (program.find('/') != std::string::npos) return program;
  std::string path = Environment("PATH");
  // With no PATH set, a fixed default list is searched.
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  for (const auto& directory : SplitAt(path, ':')) {
    const std::string candidate = directory + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool SameFile(const std::string& a, const std::string& b) {
  // Identical strings match without touching the file system; otherwise both are resolved through
  // symlinks, and a file that does not exist never matches.
  if (a == b) return true;
  std::error_code error;
  const fs::path first = fs::canonical(a, error);
  if (error) return false;
  const fs::path second = fs::canonical(b, error);
  return !error && first == second;
}

bool NamesProgram(const ApplicationEntry& entry, const std::string& programPath) {
  if (entry.type != "Application" || entry.hidden) return false;
  const auto program = ExecProgram(entry.exec);
  if (!program) return false;
  // A program not found on PATH never matches.
  const auto file = ResolveProgram(*program);
  return file && SameFile(*file, programPath);
}

}  // namespace

std::vector<std::string> DataDirectories() {
  std::string home = Environment("XDG_DATA_HOME");
  // XDG_DATA_HOME defaults to ~/.local/share when HOME is set.
  if (home.empty() && !Environment("HOME").empty()) home = Environment("HOME") + "/.local/share";
  std::string systemDirs = Environment("XDG_DATA_DIRS");
  if (systemDirs.empty()) systemDirs = "/usr/local/share:/usr/share";
  std::vector<std::string> directories;
  // The user directory comes first, so its entries hide system entries with the same id.
  if (!home.empty()) directories.push_back(home);
  for (auto& directory : SplitAt(systemDirs, ':')) directories.push_back(std::move(directory));
  return directories;
}

std::vector<std::string> ApplicationDirectories() {
  std::vector<std::string> directories = DataDirectories();
  for (auto& directory : directories) directory += "/applications";
  return directories;
}

std::optional<std::string> ExecProgram(std::string_view exec) {
  // Only spaces are skipped, not tabs; the program is the first word, so "env FOO=1 prog" gives
  // "env".
  std::size_t i = exec.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  std::string program;
  if (exec[i] != '"') {
    const auto end = exec.find(' ', i);
    // With no space after the word, the rest of the value is taken: "  firefox %u" gives
    // "firefox", "firefox" gives "firefox".
    program = exec.substr(i, end == std::string_view::npos ? end : end - i);
    return program;
  }
  for (++i; i < exec.size(); ++i) {
    if (exec[i] == '"') return program;
    // Inside quotes a backslash takes the next character literally: "\"/opt/my app/run\" %f" gives
    // "/opt/my app/run".
    if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
    program += exec[i];
  }
  return std::nullopt;  // no closing quote
}

std::optional<std::string> ApplicationIconFor(std::string_view programPath,
                                              const std::vector<std::string>& directories) {
  const std::string program(programPath);
  std::set<std::string> seenIds;
  for (const auto& directory : directories) {
    std::error_code error;
    // Sorted, so that the same installation always gives the same icon.
    std::map<std::string, fs::path> entries;
    // An error, such as a missing directory, ends the walk of that directory with whatever was
    // found so far.
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
      if (it->path().extension() != ".desktop" || !it->is_regular_file(error)) continue;
      // The id is the path below the directory with '/' turned to '-', so kde/foo.desktop becomes
      // kde-foo.desktop.
      std::string id = it->path().lexically_relative(directory).string();
      std::replace(id.begin(), id.end(), '/', '-');
      entries.emplace(std::move(id), it->path());
    }
    for (const auto& [id, file] : entries) {
      // An id already met in an earlier directory is skipped even when that entry did not match,
      // so the earlier entry shadows it.
      if (!seenIds.insert(id).second) continue;
      const ApplicationEntry entry = ReadEntry(file);
      if (!NamesProgram(entry, program)) continue;
      // A matching entry without an Icon does not end the search; later entries may still give
      // one.
      if (!entry.icon.empty()) return entry.icon;
    }
  }
  return std::nullopt;
}

}  // namespace sv
