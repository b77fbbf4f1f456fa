#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace sv {

// The class part of WM_CLASS of XWayland's windows, as the X11 backend reports it: KWin keeps an
// X window's class in lower case only, and the map file names X players by their class as it is
// ("Kodi", "Rhythmbox"). Read from the session's XWayland (DISPLAY) when a window is first
// asked about, then remembered for the window's life.
class XwaylandClasses {
 public:
  XwaylandClasses() = default;
  ~XwaylandClasses();
  XwaylandClasses(const XwaylandClasses&) = delete;
  XwaylandClasses& operator=(const XwaylandClasses&) = delete;

  // Nothing when XWayland cannot be reached or the window has no WM_CLASS.
  std::optional<std::string> ClassOf(std::uint32_t window);
  // Forgets the windows that are gone.
  template <typename Alive>
  void Prune(Alive alive) {
    std::erase_if(known_, [&](const auto& entry) { return !alive(entry.first); });
  }

 private:
  xcb_connection_t* Connection();

  xcb_connection_t* connection_ = nullptr;
  std::map<std::uint32_t, std::optional<std::string>> known_;
};

}  // namespace sv
