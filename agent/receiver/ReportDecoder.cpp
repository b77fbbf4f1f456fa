/*
 * Classifies raw receiver reports, decodes key reports into button codes, and formats release
 * numbers as text. ByteAt reads any index past the end as 0, so every function accepts a report of
 * any length. ClassifyReport decides first, and DecodeKeyReport is used only for its Decode
 * result.
 */
#include "ReportDecoder.h"

#include <algorithm>
#include <cstdio>

#include "ButtonCode.h"

namespace sv {

namespace {

constexpr std::size_t kDecodedLength = 4;

std::uint8_t ByteAt(std::span<const std::uint8_t> report, std::size_t index) {
  return index < report.size() ? report[index] : 0;
}

std::uint32_t Movement(std::span<const std::uint8_t> report) {
  // Byte 2 goes to bits 16–23 and byte 3 to bits 8–15: bytes 0x01 and 0x02 give 0x010200.
  return std::uint32_t{ByteAt(report, 2)} << 16 | std::uint32_t{ByteAt(report, 3)} << 8;
}

}  // namespace

ReportKind ClassifyReport(std::span<const std::uint8_t> report, std::uint8_t& aaAllowance) {
  std::uint8_t all = 0xFF;
  // The loop covers at least indexes 1 to 3, even for a shorter report, whose missing bytes read
  // as 0.
  for (std::size_t i = 1; i < std::max(report.size(), kDecodedLength); ++i)
    all &= ByteAt(report, i);
  if (all == 0xFF) return ReportKind::Repeat;
  if (all == 0xAA) {
    if (aaAllowance == 0) return ReportKind::Nothing;
    --aaAllowance;
    return ReportKind::Repeat;
  }
  return ReportKind::Decode;
}

std::uint32_t DecodeKeyReport(std::span<const std::uint8_t> report) {
  const std::uint8_t key = ByteAt(report, 1);
  const std::uint32_t movement = Movement(report);
  switch (key) {
    case 0x10:
    case 0x11:
    case 0x12:
      // The offset within each range is the button's index: 0x11 gives index 1.
      return ButtonCode(kApplicationKey, key - 0x10u);
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
      return ButtonCode(kProgramButton, key - 0x20u);
    case 0x30:
    case 0x31:
    case 0x32:
      return ButtonCode(kVolumeKey, key - 0x30u);
    case 0x40:
      return ButtonCode(kMouseReport, movement);
    case 0x42:
      // With no movement the value is 2; otherwise it is 3 plus the movement value.
      return ButtonCode(kMouseReport, movement != 0 ? 3 + movement : 2);
    case 0x44:
      return ButtonCode(kMouseReport, movement != 0 ? 5 + movement : 4);
    case 0x50:
      return ButtonCode(kPowerKey, 0);
    default:
      return 0;
  }
}

std::string FormatReleaseNumber(std::uint16_t releaseNumber) {
  const unsigned high = releaseNumber >> 8;
  const unsigned low = releaseNumber & 0xFFu;
  char text[8];
  // 0x0105 gives high 1 and low 5, so "1.05"; 0x0110 gives "1.10". The longest text, "FF.FF", fits
  // in 8 characters with its terminator.
  std::snprintf(text, sizeof text, low < 10 ? "%X.0%X" : "%X.%X", high, low);
  return text;
}

}  // namespace sv
