#include "SessionBackends.h"

#include "GnomeSession.h"
#include "KwinSession.h"
#include "WlrootsSession.h"
#include "X11Session.h"

namespace sv {

namespace {

// KWin's backend comes first: it declines other sessions without a word (KWin is not on their
// session bus). GNOME Shell's comes before wlroots: it is told by its name on the session bus,
// while wlroots takes any compositor as its kind and would list what KWin's or GNOME's
// compositor lacks of its protocols. A backend for a kind of Wayland session comes before X11,
// which serves every session (on Wayland only XWayland's windows) and so comes last. A new
// backend is a folder of its own (listed in platform/CMakeLists.txt) and a line here.
constexpr SessionBackend kSessionBackends[] = {
    {"kwin", OpenKwinSession},
    {"gnome", OpenGnomeSession},
    {"wlroots", OpenWlrootsSession},
    {"x11", OpenX11Session},
};

}  // namespace

std::span<const SessionBackend> SessionBackends() { return kSessionBackends; }

}  // namespace sv
