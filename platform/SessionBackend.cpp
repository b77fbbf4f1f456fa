/*
 * Picks the session backend: the one a setting names is opened first, then the rest in list order,
 * stopping at the first whose status succeeds. Every backend's problems, and notes on a name that
 * matches none or a named backend that fails, gather in order in the choice.
 */
#include "SessionBackend.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace sv {

namespace {

std::string Names(std::span<const SessionBackend> backends) {
  std::string names;
  for (const SessionBackend& backend : backends) {
    if (!names.empty()) names += ", ";
    names += backend.name;
  }
  return names;
}

std::string Setting(std::string_view named) {
  return std::string(kSessionBackendVariable) + "=" + std::string(named);
}

}  // namespace

SessionChoice ChooseSessionBackend(std::span<const SessionBackend> backends, bool withInput,
                                   std::string_view named) {
  SessionChoice choice;
  const auto found = std::ranges::find(backends, named, &SessionBackend::name);
  const SessionBackend* first = found != backends.end() ? &*found : nullptr;
  if (!named.empty() && first == nullptr) {
    choice.problems.push_back(Setting(named) + " names no session backend (" + Names(backends) +
                              "): the first that serves this session is used");
  }
  // The address comparison keeps the named backend from being opened a second time.
  std::vector<const SessionBackend*> order;
  if (first != nullptr) order.push_back(first);
  for (const SessionBackend& backend : backends) {
    if (&backend != first) order.push_back(&backend);
  }

  std::optional<SessionChoice> inert;
  for (const SessionBackend* backend : order) {
    SessionServices services = backend->open(withInput);
    std::ranges::move(services.problems, std::back_inserter(choice.problems));
    // Emptied so that the kept services carry no problems of their own; choice.problems holds them
    // all.
    services.problems.clear();
    if (services.status) {
      choice.name = backend->name;
      choice.services = std::move(services);
      return choice;
    }
    if (backend == first) {
      choice.problems.push_back(Setting(named) + ": " + services.status.error().message +
                                "; the next backend that serves this session is used");
    }
    // A later backend that made windows replaces an earlier one, so the last such one tried is
    // used.
    if (services.windows) inert = SessionChoice{backend->name, std::move(services), {}};
  }
  // When no backend made windows, the choice keeps an empty name and no services.
  if (inert) {
    choice.name = inert->name;
    choice.services = std::move(inert->services);
  }
  return choice;
}

}  // namespace sv
