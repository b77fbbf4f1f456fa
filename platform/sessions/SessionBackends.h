#pragma once

#include <span>

#include "SessionBackend.h"

namespace sv {

// The session backends of this build, in the order they are tried.
std::span<const SessionBackend> SessionBackends();

}  // namespace sv
