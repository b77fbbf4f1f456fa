#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace sv {

// The virtual receiver's protocol, version 1, over a channel that keeps packet boundaries (a
// SOCK_SEQPACKET socket on Linux, a message-mode named pipe on Windows). Each connection starts
// with one hello packet from the receiver: "SVR1", then vendor, product, release number and input
// report length, each 16 bits little-endian. Every later packet is one input report of that
// length, byte 0 the report identifier. Closing the connection is unplugging.
struct VirtualReceiverHello {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t releaseNumber = 0;
  std::uint16_t reportLength = 0;
};

inline constexpr std::size_t kVirtualReceiverHelloLength = 12;

inline std::array<std::uint8_t, kVirtualReceiverHelloLength> EncodeHello(
    const VirtualReceiverHello& hello) {
  std::array<std::uint8_t, kVirtualReceiverHelloLength> packet{'S', 'V', 'R', '1'};
  const std::uint16_t fields[] = {hello.vendorId, hello.productId, hello.releaseNumber,
                                  hello.reportLength};
  for (std::size_t i = 0; i < 4; ++i) {
    packet[4 + 2 * i] = static_cast<std::uint8_t>(fields[i] & 0xFF);
    packet[5 + 2 * i] = static_cast<std::uint8_t>(fields[i] >> 8);
  }
  return packet;
}

// Nothing unless the packet is a version 1 hello.
inline std::optional<VirtualReceiverHello> DecodeHello(std::span<const std::uint8_t> packet) {
  if (packet.size() != kVirtualReceiverHelloLength || packet[0] != 'S' || packet[1] != 'V' ||
      packet[2] != 'R' || packet[3] != '1') {
    return std::nullopt;
  }
  auto field = [&](std::size_t i) {
    return static_cast<std::uint16_t>(packet[4 + 2 * i] | packet[5 + 2 * i] << 8);
  };
  return VirtualReceiverHello{field(0), field(1), field(2), field(3)};
}

}  // namespace sv
