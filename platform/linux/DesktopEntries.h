#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sv {

// The application entries of the desktop's menus: the desktop entry files of the XDG
// application directories.

// The XDG data directories in order of precedence: $XDG_DATA_HOME (by default ~/.local/share),
// then each of $XDG_DATA_DIRS (by default /usr/local/share and /usr/share).
std::vector<std::string> DataDirectories();

// applications/ in each data directory.
std::vector<std::string> ApplicationDirectories();

// The program an Exec value starts: its first argument, unescaped and unquoted as desktop
// entries write it. Nothing when the value holds no argument or its quoting is broken.
std::optional<std::string> ExecProgram(std::string_view exec);

// The Icon of the first application entry with an icon whose Exec names the program at
// `programPath` (an Exec program without a directory is looked for on PATH; symbolic links are
// followed on both sides). The directories are searched in order, with their subdirectories; an
// entry shadows the entries with the same desktop file id in later directories, also when it is
// hidden. Nothing when no such entry names the program.
std::optional<std::string> ApplicationIconFor(std::string_view programPath,
                                              const std::vector<std::string>& directories);

}  // namespace sv
