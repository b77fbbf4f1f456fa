#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sv {

// What the marker test makes of a report.
enum class ReportKind {
  Nothing,  // an AA report beyond the allowance
  Repeat,   // the previous tick's button code again
  Decode,   // a key report
};

// The marker test: the AND of bytes 1 to the end is 0xFF for a repeat report and 0xAA for an AA
// report, which counts as a repeat while `aaAllowance` lasts (and uses up one of it). A report
// shorter than 4 bytes reads its missing bytes as 0, so it is always a key report.
ReportKind ClassifyReport(std::span<const std::uint8_t> report, std::uint8_t& aaAllowance);

// The button code of a key report from its key byte (1) and movement bytes (2 and 3); 0 for a
// key byte that names no button. Missing bytes read as 0.
std::uint32_t DecodeKeyReport(std::span<const std::uint8_t> report);

// A release number as the About window shows it: the high byte in hexadecimal, a full stop, the
// low byte in hexadecimal with a leading 0 below 10 (0x0105 → "1.05", 0x010A → "1.A").
std::string FormatReleaseNumber(std::uint16_t releaseNumber);

}  // namespace sv
