/*
 * Simulates media players keyed by bus name, answering list and send requests after answerDelay on
 * a clock that moves only through Advance or Settle. Each answer reads the players, refusals and
 * bus absence as they are when it runs, not when it was asked.
 */
#include "SimMediaPlayers.h"

#include <algorithm>

namespace sv {

void SimMediaPlayers::Start(MediaPlayer player) {
  const std::string name = player.busName;
  players_[name] = std::move(player);
}

void SimMediaPlayers::End(const std::string& busName) { players_.erase(busName); }

void SimMediaPlayers::ListPlayers(std::function<void(Result<std::vector<MediaPlayer>>)> answered) {
  ++listings;
  Later([this, answered = std::move(answered)] {
    if (!busAbsence.empty()) return answered(Error{busAbsence});
    std::vector<MediaPlayer> players;
    for (const auto& [name, player] : players_) players.push_back(player);
    answered(std::move(players));
  });
}

void SimMediaPlayers::Send(const std::string& busName, MediaCommand command,
                           std::function<void(Result<void>)> answered) {
  Later([this, busName, command, answered = std::move(answered)] {
    if (!busAbsence.empty()) return answered(Error{busAbsence});
    if (!players_.contains(busName)) {
      return answered(Error{"org.freedesktop.DBus.Error.ServiceUnknown: The name " + busName +
                            " was not provided by any .service files"});
    }
    if (auto refusal = refusals.find(busName); refusal != refusals.end()) {
      return answered(Error{refusal->second});
    }
    taken.push_back({busName, command});
    answered({});
  });
}

// upper_bound puts an answer after those with the same due time, so equal times run in request
// order.
void SimMediaPlayers::Later(std::function<void()> answer) {
  const Millis due = now_ + answerDelay;
  auto at = std::upper_bound(pending_.begin(), pending_.end(), due,
                             [](Millis d, const PendingAnswer& p) { return d < p.due; });
  pending_.insert(at, {due, std::move(answer)});
}

// now_ moves to each answer's due time before it runs, so an answer queued from inside one counts
// its delay from there; answers due exactly at `until` run too.
void SimMediaPlayers::Advance(Millis time) {
  const Millis until = now_ + time;
  while (!pending_.empty() && pending_.front().due <= until) {
    now_ = pending_.front().due;
    auto answer = std::move(pending_.front().answer);
    pending_.erase(pending_.begin());
    answer();
  }
  now_ = until;
}

void SimMediaPlayers::Settle() {
  while (!pending_.empty()) Advance(pending_.back().due - now_);
}

}  // namespace sv
