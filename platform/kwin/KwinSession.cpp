/*
 * Opens the KDE Plasma Wayland backend in a fixed order: it checks that the session is Wayland,
 * loads the KWin script, opens the Wayland connection and, when input is wanted, requires KWin's
 * fake input. Any failure returns the services with only the description and an error status set.
 * On success, the input synthesiser and the keyboard state share the connection and one held-keys
 * object, and the window system takes over the script.
 */
#include "KwinSession.h"

#include <filesystem>
#include <system_error>

#include "KwinConnection.h"
#include "KwinInputSynth.h"
#include "KwinKeyboardState.h"
#include "KwinScript.h"
#include "KwinWindowSystem.h"
#include "WaylandSession.h"

namespace sv {

namespace {

// What KWin asks of a program before it may synthesise input.
std::string FakeInputRefused() {
  // The running executable's path is read from the /proc/self/exe link; when that fails, the
  // message names the path only in general words.
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return "KWin does not let this program synthesise input: it lets in only programs whose "
         "desktop entry (in an applications folder, as the package installs "
         "share/applications/sonavista.desktop) has Exec=" +
         (error ? std::string("the program's full path") : executable.string()) +
         " and X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input; key strokes and the remote's "
         "mouse reach only XWayland windows";
}

}  // namespace

SessionServices OpenKwinSession(bool withInput) {
  SessionServices services;
  services.description = "KDE Plasma Wayland (KWin's fake input and a KWin script for windows)";
  if (!InWaylandSession()) {
    services.status = Error{"this is not a Wayland session (WAYLAND_DISPLAY is not set)"};
    return services;
  }
  // The script is loaded before the Wayland connection, so a failed load returns without opening
  // the connection.
  auto script = KwinScript::Load();
  if (!script) {
    services.status = script.error();
    return services;
  }
  auto connection = KwinConnection::Open();
  services.status = connection->status();
  // Fake input is checked only when the connection itself opened and input was asked for.
  if (services.status && withInput && connection->fakeInput() == nullptr) {
    services.status = Error{FakeInputRefused()};
  }
  // A failure of the connection or of fake input is also recorded in problems, and no service is
  // created.
  if (!services.status) {
    services.problems.push_back(services.status.error().message);
    return services;
  }
  // One held-keys object is shared by the input synthesiser and the keyboard state.
  auto held = std::make_shared<KwinHeldKeys>();
  if (withInput) services.input = std::make_unique<KwinInputSynth>(connection, held);
  // The window system takes sole ownership of the script.
  services.windows = std::make_unique<KwinWindowSystem>(std::move(*script));
  services.keyboard = std::make_unique<KwinKeyboardState>(connection, held);
  return services;
}

}  // namespace sv
