/*
 * Maps media-key action values to MPRIS commands and sends them to the current program's player.
 * Deliver lists the session's players and picks the first whose desktop entry or identity matches
 * one of PlayerNamesOf's names. It sends the command and reports the player's short name, or an
 * error that lets the caller fall back to a key stroke. A shared token owned by MediaKeyDelivery
 * lets both asynchronous callbacks check whether it still exists.
 */
#include "MediaKeys.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "ActionCode.h"

namespace sv {

namespace {

constexpr std::string_view kMprisPrefix = "org.mpris.MediaPlayer2.";

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // The four-iterator form never matches strings of different lengths. Characters pass through
  // unsigned char because tolower of a negative value is undefined.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string FileStem(const std::string& path) {
  // "/usr/bin/vlc" gives "vlc" and "/opt/p/player.sh" gives "player". An empty path gives an empty
  // stem, which PlayerNamesOf drops.
  return std::filesystem::path(path).stem().string();
}

}  // namespace

std::optional<MediaCommand> MediaCommandOf(std::uint32_t actionValue) {
  // Any modifier makes the value a plain key stroke.
  if (ActionModifierPart(actionValue) != 0) return std::nullopt;
  switch (ActionKey(actionValue)) {
    case kVirtualKeyPlayPause:
      return MediaCommand::PlayPause;
    case kVirtualKeyStop:
      return MediaCommand::Stop;
    case kVirtualKeyNextTrack:
      return MediaCommand::Next;
    case kVirtualKeyPreviousTrack:
      return MediaCommand::Previous;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> PlayerNamesOf(const ProgramEntry& program) {
  std::vector<std::string> names;
  // Order is kept: class first, then the two stems. For example, class "vlc", path "/usr/bin/vlc"
  // and App_File "vlc.desktop" give just ["vlc"].
  for (std::string name :
       {program.map.appClass, FileStem(program.path), FileStem(program.map.appFile)}) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

bool PlayerMatches(const MediaPlayer& player, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
    // An empty desktop entry or identity never matches.
    return (!player.desktopEntry.empty() && SameIgnoringCase(player.desktopEntry, name)) ||
           (!player.identity.empty() && SameIgnoringCase(player.identity, name));
  });
}

std::string ShortPlayerName(const std::string& busName) {
  return busName.starts_with(kMprisPrefix) ? busName.substr(kMprisPrefix.size()) : busName;
}

void MediaKeyDelivery::Deliver(MediaCommand command, std::vector<std::string> programNames,
                               std::function<void(Result<std::string> player)> done) {
  // Only a weak reference is captured, so pending callbacks do not keep the token alive. Once the
  // delivery is destroyed, both callbacks return without calling done.
  const std::weak_ptr<char> alive = alive_;
  players_.ListPlayers([this, alive, command, names = std::move(programNames),
                        done = std::move(done)](Result<std::vector<MediaPlayer>> players) {
    if (alive.expired()) return;
    if (!players) return done(Error{"no MPRIS player: " + players.error().message});
    const auto player = std::find_if(players->begin(), players->end(),
                                     [&](const MediaPlayer& p) { return PlayerMatches(p, names); });
    if (player == players->end()) return done(Error{"no MPRIS player matches it"});
    const std::string name = ShortPlayerName(player->busName);
    // name, command and done are captured by value because this runs after the outer callback has
    // returned.
    players_.Send(player->busName, command, [alive, command, name, done](Result<void> taken) {
      if (alive.expired()) return;
      if (!taken) {
        return done(Error{"MPRIS player " + name + " did not take " +
                          std::string(MediaCommandName(command)) + ": " + taken.error().message});
      }
      done(name);
    });
  });
}

}  // namespace sv
