#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ConfigPaths.h"
#include "Files.h"
#include "ProgramTable.h"
#include "Result.h"

namespace sv {

inline constexpr std::string_view kMapFileHeader = "Multi-Media Control Map File";
inline constexpr std::string_view kMapHeaderWarning = "Control Map file Not Found";

// The largest mapping.txt read: an installation's map is a few kilobytes.
inline constexpr std::size_t kMapFileSizeLimit = 16 << 20;

using ShowWarningFn = std::function<void(std::string_view text)>;

// LoadMapEntry for each of `programNames`, in one pass over the map file's text. For each name,
// the map entry of the section whose App_Name is exactly the name (trimmed): the defaults when no
// section carries the name, the last such section when several do, and nothing when a wanted
// section lacks a line where one is expected, also at the end of the text. Nothing for any name
// when the first line is not the header, after showing kMapHeaderWarning once per name. Each
// such fault goes to `tellProblem` too, as "line N: what was expected" (a section's fault with
// " in the section of NAME" after it).
std::vector<std::optional<MapEntry>> LoadMapEntries(std::string_view mapText,
                                                    std::span<const std::string_view> programNames,
                                                    int buttonCount,
                                                    const ShowWarningFn& showWarning,
                                                    const ShowWarningFn& tellProblem);

// Reads mapping.txt once and replaces the map entry of every program table entry whose section
// could be read; returns how many were replaced, or why the file cannot be read (missing, not a
// regular file, larger than kMapFileSizeLimit, ...), in which case nothing changes. The faults
// LoadMapEntries finds go to `tellProblem` with the file's path before them.
Result<int> LoadMapFile(const Files& files, const ConfigPaths& paths, ProgramTable& table,
                        int buttonCount, const ShowWarningFn& showWarning,
                        const ShowWarningFn& tellProblem);

}  // namespace sv
