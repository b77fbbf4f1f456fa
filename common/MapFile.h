#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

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

// The map entry of the section whose App_Name is exactly `programName` (trimmed); the defaults
// when no section carries the name, and the last such section when several do. Nothing when the
// file cannot be read, its first line is not the header (after showing kMapHeaderWarning), or the
// wanted section lacks a line where one is expected, also at the end of the file.
std::optional<MapEntry> LoadMapEntry(const Files& files, const ConfigPaths& paths,
                                     std::string_view programName, int buttonCount,
                                     const ShowWarningFn& showWarning);

// Replaces the map entry of every program table entry whose section could be read; returns how
// many were replaced, or why the file cannot be read (missing, not a regular file, larger than
// kMapFileSizeLimit, ...), in which case nothing changes.
Result<int> LoadMapFile(const Files& files, const ConfigPaths& paths, ProgramTable& table,
                        int buttonCount, const ShowWarningFn& showWarning);

}  // namespace sv
