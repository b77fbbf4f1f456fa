#include "SessionBackends.h"

#include "KwinSession.h"
#include "WlrootsSession.h"
#include "X11Session.h"

namespace sv {

namespace {

// KWin's backend comes first: it declines other sessions without a word (KWin is not on their
// session bus), while the wlroots backend would say on a Plasma session what KWin lacks of its
// protocols. A backend for a kind of Wayland session comes before X11, which serves every session
// (on Wayland only XWayland's windows) and so comes last. A new backend is a folder of its own
// (listed in platform/CMakeLists.txt) and a line here.
constexpr SessionBackend kSessionBackends[] = {
    {"kwin", OpenKwinSession},
    {"wlroots", OpenWlrootsSession},
    {"x11", OpenX11Session},
};

}  // namespace

std::span<const SessionBackend> SessionBackends() { return kSessionBackends; }

}  // namespace sv
