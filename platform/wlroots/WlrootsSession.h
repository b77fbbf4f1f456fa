#pragma once

#include "SessionBackend.h"

namespace sv {

// The session backend of Wayland compositors that let clients synthesise input and list their
// toplevels (wlroots and its kin: sway, labwc, Hyprland, river, Wayfire): a virtual keyboard, a
// virtual pointer and the foreign-toplevel list, over one connection. It serves a Wayland session
// whose compositor offers all three; for one that lacks some, its problems say, for each, what
// will not work natively.
SessionServices OpenWlrootsSession(bool withInput);

}  // namespace sv
