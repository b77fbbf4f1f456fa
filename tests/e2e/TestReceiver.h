#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

using Packet = std::vector<std::uint8_t>;

// A virtual receiver served by the test itself, packet by packet, so that it can also break the
// protocol: any hello, packets of any length, a connection closed at any point. Like the real
// one it answers each connection at once from a thread of its own and, while streaming, sends an
// idle report every period to each client that has read everything sent before.
class TestReceiver {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TestReceiver(std::string path);
  ~TestReceiver();
  TestReceiver(const TestReceiver&) = delete;
  TestReceiver& operator=(const TestReceiver&) = delete;

  // The hello of the receiver (vendor 0x0AD1, product 0x17F2, release 1.05) with this report
  // length, and its 4-byte report of a key (0: no button).
  static Packet Hello(std::uint16_t reportLength = 4);
  static Packet KeyReport(std::uint8_t key) { return {0, key, 0, 0}; }

  // Listens at the path; every connection gets `hello` as its first packet. False with errno set
  // when the socket cannot be made.
  bool Plug(Packet hello = Hello());
  // Closes every connection and the listener and removes the socket file.
  void Unplug();
  // Closes the connections, still listening.
  void CloseClients();

  // `report` (an idle one unless given) every `period` to each client that has read the one
  // before; off by default.
  void Stream(std::chrono::milliseconds period, Packet report = Packet(4, 0));
  // A repeat report: the button of the report before is still held.
  static Packet RepeatReport() { return {0, 0xFF, 0xFF, 0xFF}; }

  // Sends one packet to every client; how many took it (a full queue refuses it).
  int Send(std::span<const std::uint8_t> packet);

  // When the first connection since the last Plug was accepted; nothing before one came.
  std::optional<Clock::time_point> FirstAcceptSincePlug() const;
  Clock::time_point PluggedAt() const;

 private:
  void Serve();
  void Accept();
  void DropClosed();

  std::string path_;
  Packet hello_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::chrono::milliseconds streamPeriod_{0};
  Packet streamed_;
  int listener_ = -1;
  std::vector<int> clients_;
  Clock::time_point pluggedAt_{};
  std::optional<Clock::time_point> firstAccept_;
  std::thread thread_;
};
