#include "HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace sv {

namespace {

// Item prefixes with their size bits cleared: type in bits 2-3, tag in bits 4-7.
constexpr std::uint8_t kInput = 0x80;
constexpr std::uint8_t kReportSize = 0x74;
constexpr std::uint8_t kReportId = 0x84;
constexpr std::uint8_t kReportCount = 0x94;
constexpr std::uint8_t kPush = 0xA4;
constexpr std::uint8_t kPop = 0xB4;
constexpr std::uint8_t kLongItem = 0xFE;

// Report sizes and counts are 32-bit, so a descriptor can declare absurd reports; their bits are
// counted up to this bound and no further, so that a sum never wraps round to a plausible length.
constexpr std::uint64_t kBitsBound = std::uint64_t{1} << 40;

struct GlobalState {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

}  // namespace

std::optional<InputReportLayout> ParseReportDescriptor(std::span<const std::uint8_t> descriptor) {
  GlobalState state;
  std::vector<GlobalState> pushed;
  std::map<std::uint32_t, std::uint64_t> inputBits;  // per report identifier
  bool numbered = false;

  std::size_t at = 0;
  while (at < descriptor.size()) {
    const std::uint8_t prefix = descriptor[at];
    if (prefix == kLongItem) {
      if (at + 2 >= descriptor.size()) return std::nullopt;
      at += 3 + descriptor[at + 1];
      if (at > descriptor.size()) return std::nullopt;
      continue;
    }
    const std::size_t size = (prefix & 3) == 3 ? 4 : prefix & 3;
    if (at + 1 + size > descriptor.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{descriptor[at + 1 + i]} << 8 * i;
    at += 1 + size;

    switch (prefix & 0xFC) {
      case kInput: {
        std::uint64_t& bits = inputBits[state.reportId];
        const std::uint64_t added = std::uint64_t{state.reportSize} * state.reportCount;
        bits = std::min(kBitsBound, bits + std::min(kBitsBound, added));
        break;
      }
      case kReportSize:
        state.reportSize = value;
        break;
      case kReportId:
        state.reportId = value;
        numbered = true;
        break;
      case kReportCount:
        state.reportCount = value;
        break;
      case kPush:
        pushed.push_back(state);
        break;
      case kPop:
        if (pushed.empty()) return std::nullopt;
        state = pushed.back();
        pushed.pop_back();
        break;
      default:
        break;
    }
  }

  InputReportLayout layout;
  layout.numberedReports = numbered;
  for (const auto& [id, bits] : inputBits) {
    layout.inputReportLength = std::max<std::size_t>(layout.inputReportLength, (bits + 7) / 8 + 1);
  }
  return layout;
}

}  // namespace sv
