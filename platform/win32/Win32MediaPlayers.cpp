/*
 * Answers the media-player requests with no players: the list is always empty, and every command
 * fails with an error that names the bus. Each answer is queued, and one message is posted for it,
 * so the hidden window's loop runs the callback after the request has returned.
 */
#include "Win32MediaPlayers.h"

namespace sv {

namespace {

constexpr UINT kAnswerMessage = WM_APP + 4;

}  // namespace

Win32MediaPlayers::Win32MediaPlayers()
    : window_([this](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != kAnswerMessage || answers_.empty()) return std::nullopt;
        // The answer is moved out and popped before it runs, so an answer that queues another
        // through Later finds the deque consistent.
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        answer();
        return 0;
      }) {}

void Win32MediaPlayers::ListPlayers(
    std::function<void(Result<std::vector<MediaPlayer>>)> answered) {
  Later([answered = std::move(answered)] { answered(std::vector<MediaPlayer>{}); });
}

void Win32MediaPlayers::Send(const std::string& busName, MediaCommand,
                             std::function<void(Result<void>)> answered) {
  Later([answered = std::move(answered), busName] {
    answered(Error{"no media player " + busName + ": Windows has no bus of media players"});
  });
}

void Win32MediaPlayers::Later(std::function<void()> answer) {
  answers_.push_back(std::move(answer));
  PostMessageW(window_.handle(), kAnswerMessage, 0, 0);
}

}  // namespace sv
