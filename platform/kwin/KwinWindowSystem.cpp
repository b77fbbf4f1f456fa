/*
 * Turns the script's reports into this program's WindowIds and answers window queries from them.
 * Take merges each report: WindowIds stay stable, the lower-case classes of XWayland windows are
 * replaced with the real ones, and the windows are sorted. Current decides when to ask the script:
 * on every query outside an action, and only on the first query inside one. Restore and Activate
 * send a command, take the answer and mark the state stale. WaitForFocus blocks on the script's
 * reports.
 */
#include "KwinWindowSystem.h"

#include <algorithm>

namespace sv {

namespace {

// The script answers in about a millisecond; a KWin busy with something else gets longer.
constexpr std::chrono::milliseconds kAnswerLimit(1000);

}  // namespace

KwinWindowSystem::KwinWindowSystem(std::unique_ptr<KwinScript> script)
    : script_(std::move(script)) {
  Take(script_->Latest());
}

void KwinWindowSystem::Take(KwinWindows state) {
  // A report older than the one held is dropped; one of equal revision is taken again.
  if (state.revision < state_.revision) return;
  // The map is rebuilt from the listed windows only, so vanished windows lose their ids. Known
  // windows keep theirs and new ones get the next number: with nextId_ at 5, two new windows get 5
  // and 6. Ids are never reused.
  std::map<std::string, WindowId> ids;
  for (const KwinWindow& window : state.windows) {
    const auto known = ids_.find(window.id);
    ids.emplace(window.id, known != ids_.end() ? known->second : nextId_++);
  }
  ids_ = std::move(ids);
  // Classes cached for X windows that are no longer listed are forgotten, so a reused X window
  // number is read again.
  xwaylandClasses_.Prune([&](std::uint32_t x11Window) {
    return std::ranges::find(state.windows, x11Window, &KwinWindow::x11Window) !=
           state.windows.end();
  });
  for (KwinWindow& window : state.windows) {
    if (window.x11Window == 0) continue;
    // When XWayland gives no class, KWin's lower-case class stays.
    if (auto original = xwaylandClasses_.ClassOf(window.x11Window)) window.className = *original;
  }
  // Most recently activated first, then the newest of those never activated.
  std::stable_sort(state.windows.begin(), state.windows.end(),
                   [this](const KwinWindow& a, const KwinWindow& b) {
                     // A larger activated value means a later activation and comes first. Ties,
                     // such as 0 for never activated, go to the larger WindowId, the one first
                     // seen later: activations 7, 3, 0 (id 2) and 0 (id 9) sort as 7, 3, id 9, id
                     // 2. ids_.at cannot throw, since every listed window was just given an id.
                     if (a.activated != b.activated) return a.activated > b.activated;
                     return ids_.at(a.id) > ids_.at(b.id);
                   });
  state_ = std::move(state);
}

std::optional<KwinWindows> KwinWindowSystem::Ask(KwinScript::Command command,
                                                 const std::string& window) {
  if (auto state = script_->Ask(command, window, kAnswerLimit)) return state;
  // A script that does not answer has been stopped by KWin: it is loaded afresh, once.
  if (!script_->Restart()) return std::nullopt;
  return script_->Ask(command, window, kAnswerLimit);
}

const KwinWindows& KwinWindowSystem::Current() {
  if (actions_ == 0 || !fresh_) {
    // When no answer came, the latest report is used, and Take ignores it if it is older than
    // state_.
    Take(Ask(KwinScript::Command::Report, {}).value_or(script_->Latest()));
    // Stays false outside an action, so every query outside one asks the script.
    fresh_ = actions_ > 0;
  }
  return state_;
}

const KwinWindow* KwinWindowSystem::Find(WindowId window) const {
  const std::string id = KwinId(window);
  const auto found = std::ranges::find(state_.windows, id, &KwinWindow::id);
  // An empty id means the WindowId is not known now.
  return id.empty() || found == state_.windows.end() ? nullptr : &*found;
}

std::string KwinWindowSystem::KwinId(WindowId window) const {
  // A linear search, because the map is keyed by KWin's id; an empty string means the window is
  // gone.
  for (const auto& [id, ours] : ids_) {
    if (ours == window) return id;
  }
  return {};
}

std::vector<WindowId> KwinWindowSystem::TopLevelWindows() {
  std::vector<WindowId> windows;
  for (const KwinWindow& window : Current().windows) windows.push_back(ids_.at(window.id));
  return windows;
}

std::optional<WindowFacts> KwinWindowSystem::Describe(WindowId window) {
  // Refreshes state_ and ids_ before Find reads them.
  Current();
  const KwinWindow* found = Find(window);
  if (found == nullptr) return std::nullopt;
  WindowFacts facts;
  facts.hasParent = found->transient;
  facts.visible = true;  // KWin lists mapped and minimised windows only
  facts.enabled = true;
  facts.title = found->title;
  facts.className = found->className;
  return facts;
}

WindowId KwinWindowSystem::FindByTitle(std::string_view title) {
  for (const KwinWindow& window : Current().windows) {
    // Returns the first match in activation order; 0 when no title matches.
    if (window.title == title) return ids_.at(window.id);
  }
  return 0;
}

std::optional<bool> KwinWindowSystem::IsMinimised(WindowId window) {
  Current();
  const KwinWindow* found = Find(window);
  if (found == nullptr) return std::nullopt;
  return found->minimised;
}

void KwinWindowSystem::Restore(WindowId window) {
  const std::string id = KwinId(window);
  if (id.empty()) return;
  // When no answer comes the state is left as it was; clearing fresh_ makes the next query in the
  // same action ask again.
  if (auto state = Ask(KwinScript::Command::Restore, id)) Take(std::move(*state));
  fresh_ = false;
}

void KwinWindowSystem::Activate(WindowId window) {
  const std::string id = KwinId(window);
  if (id.empty()) return;
  if (auto state = Ask(KwinScript::Command::Activate, id)) Take(std::move(*state));
  fresh_ = false;
}

bool KwinWindowSystem::HasFocus(WindowId window) {
  const std::string id = KwinId(window);
  return !id.empty() && Current().active == id;
}

bool KwinWindowSystem::WaitForFocus(WindowId window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Asks for the current state once before waiting.
  if (HasFocus(window)) return true;
  for (;;) {
    // A window that has disappeared will never get focus.
    if (Find(window) == nullptr) return false;
    // Blocks until a report newer than the one held arrives; the one deadline covers every pass of
    // the loop.
    if (!script_->WaitForReport(state_.revision, deadline)) return false;
    Take(script_->Latest());
    if (state_.active == KwinId(window)) return true;
  }
}

void KwinWindowSystem::BeginAction() {
  // Only the outermost of nested actions marks the state stale.
  if (actions_++ == 0) fresh_ = false;
}

void KwinWindowSystem::EndAction() {
  // An unmatched EndAction is ignored, so the count never goes below zero.
  if (actions_ > 0) --actions_;
}

}  // namespace sv
