#include "GnomeSession.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QMessageBox>
#include <QScreen>

#include "ExtensionSetup.h"
#include "GnomeInputSynth.h"
#include "GnomeKeyboardState.h"
#include "GnomeWindowSystem.h"
#include "RemoteDesktop.h"
#include "ShellExtension.h"
#include "WaylandSession.h"
#include "X11Session.h"

namespace sv {

namespace {

// The remote desktop session ends this long after the last stroke, and the Shell's
// screen-sharing icon with it.
constexpr std::chrono::seconds kRemoteDesktopIdle{5};

std::optional<Size> QtScreenSize() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || QGuiApplication::primaryScreen() == nullptr) return std::nullopt;
  const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
  return Size{all.width(), all.height()};
}

// What the user must know while the extension is not running, after trying to enable it.
std::string ExtensionProblem(const Result<ExtensionEnabling>& enabling) {
  const std::string extension =
      std::string("the agent's GNOME Shell extension ") + kShellExtensionUuid;
  const std::string meanwhile =
      "key strokes and the mouse go through mutter's remote desktop (the Shell shows its "
      "screen-sharing icon while they are sent), and windows are found and brought forward only "
      "if they run on XWayland";
  if (!enabling) {
    return "cannot enable " + extension + " (" + enabling.error().message + "): " + meanwhile;
  }
  switch (*enabling) {
    case ExtensionEnabling::LoadedNow:
      return {};
    case ExtensionEnabling::ForNextLogIn:
      return extension +
             " is enabled now; GNOME Shell loads it at log-in: log out and in once. Until then " +
             meanwhile;
    case ExtensionEnabling::AlreadyForLogIn:
      return extension +
             " is enabled but not running (GNOME Shell loads it at log-in: log out and in once; "
             "is it installed, and are extensions allowed?). Until then " +
             meanwhile;
    case ExtensionEnabling::TurnedOff:
      break;
  }
  return extension + " is turned off (turn it on in GNOME's Extensions app or with " +
         "`gnome-extensions enable " + kShellExtensionUuid + "`): " + meanwhile;
}

// The one time the extension is enabled, a program with windows says so in one too: the user of
// a program started from the desktop sees no standard error. The box does not wait for an answer.
void ShowLogInNotice() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  auto* box = new QMessageBox(
      QMessageBox::Information, "Sonavista",
      "Sonavista has turned on its GNOME Shell extension, which lets the remote reach every "
      "window.\n\nGNOME loads extensions when you log in: log out and log in once.\n\nUntil "
      "then the remote's keys still work, and GNOME shows its screen-sharing icon while they "
      "are sent; players are found and brought forward only if they run on XWayland.");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

}  // namespace

SessionServices OpenGnomeSession(bool withInput) {
  SessionServices services;
  services.description = "GNOME Shell (the agent's Shell extension)";
  if (!InWaylandSession()) {
    services.status = Error{"this is not a Wayland session (WAYLAND_DISPLAY is not set)"};
    return services;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) {
    services.status =
        Error{"no session bus to reach GNOME Shell: " + bus.lastError().message().toStdString()};
    return services;
  }
  if (!bus.interface()->isServiceRegistered("org.gnome.Shell").value()) {
    services.status = Error{"GNOME Shell does not run in this session"};
    return services;
  }
  auto shell = std::make_shared<ShellExtension>(bus);
  if (!shell->Present()) {
    const Result<ExtensionEnabling> enabling = EnableShellExtension(bus);
    if (enabling && *enabling == ExtensionEnabling::ForNextLogIn) ShowLogInNotice();
    const std::string problem = ExtensionProblem(enabling);
    if (!problem.empty()) {
      services.problems.push_back(problem);
      services.description =
          "GNOME Shell (mutter's remote desktop until the agent's Shell extension is loaded; "
          "XWayland's windows)";
    }
  }
  SessionServices xwayland = OpenX11Session(false);
  auto held = std::make_shared<GnomeHeldKeys>();
  if (withInput) {
    services.input = std::make_unique<GnomeInputSynth>(
        shell, std::make_unique<RemoteDesktop>(bus, QtScreenSize, kRemoteDesktopIdle), held);
  }
  services.windows = std::make_unique<GnomeWindowSystem>(shell, std::move(xwayland.windows));
  services.keyboard = std::make_unique<GnomeKeyboardState>(std::move(xwayland.keyboard), held);
  return services;
}

}  // namespace sv
