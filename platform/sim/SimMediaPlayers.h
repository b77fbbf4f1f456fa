#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "MediaPlayers.h"

namespace sv {

// A session bus with MPRIS players on it. Every call is answered `answerDelay` after it was made,
// in simulated time, with the bus as it is then: time passes only through Advance and Settle.
class SimMediaPlayers final : public MediaPlayers {
 public:
  using Millis = std::chrono::milliseconds;

  // A player appears on the bus, or ends.
  void Start(MediaPlayer player);
  void End(const std::string& busName);

  void ListPlayers(std::function<void(Result<std::vector<MediaPlayer>>)> answered) override;
  void Send(const std::string& busName, MediaCommand command,
            std::function<void(Result<void>)> answered) override;

  // Lets `time` pass; the answers that fall due meanwhile are given, also those of calls made
  // from an answer.
  void Advance(Millis time);
  // Lets time pass until every call has been answered.
  void Settle();
  std::size_t Pending() const { return pending_.size(); }

  struct Taken {
    std::string busName;
    MediaCommand command;
    friend bool operator==(const Taken&, const Taken&) = default;
  };

  Millis answerDelay{3};
  // Not empty: there is no session bus, for this reason, and every call fails with it.
  std::string busAbsence;
  // Players that answer every command with this error.
  std::map<std::string, std::string> refusals;
  // The commands the players took, in order.
  std::vector<Taken> taken;
  int listings = 0;

 private:
  struct PendingAnswer {
    Millis due;
    std::function<void()> answer;
  };
  void Later(std::function<void()> answer);

  std::map<std::string, MediaPlayer> players_;  // by bus name
  std::vector<PendingAnswer> pending_;          // soonest first
  Millis now_{0};
};

}  // namespace sv
