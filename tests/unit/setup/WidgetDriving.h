/*
 * Helpers that drive real Qt widgets in unit tests. One QApplication is shared across the whole
 * test binary. A polling timer runs an action once a modal window is visible, so tests can act
 * inside a blocking modal loop. Mouse and key events are built by hand and sent straight to a
 * widget with sendEvent, so they are handled before the call returns.
 */
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <functional>

namespace sv::testing {

// Driving the real Qt windows in unit tests (offscreen platform).

inline QApplication& App() {
  // These are static because QApplication keeps references to argc and argv for its whole
  // lifetime.
  static int argc = 1;
  static char name[] = "setup_unit_tests";
  static char* argv[] = {name, nullptr};
  // If another test already created the application, that instance is reused; the static is set
  // only once.
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

// Runs `act` inside the next modal loop, once its window is up.
inline void WhenModalShown(std::function<void(QWidget&)> act) {
  // The application is the parent, so the timer lives on until it fires, even after this function
  // returns.
  auto* poll = new QTimer(QCoreApplication::instance());
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // The timer is stopped before `act` runs, so it cannot fire again if `act` spins an event
    // loop. It is deleted later because it is still the sender of the running slot.
    poll->stop();
    poll->deleteLater();
    act(*modal);
  });
  poll->start();
}

inline void Send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                 Qt::MouseButtons held) {
  // The global position is mapped from the widget, so the event agrees with the widget's position
  // on screen.
  QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, held,
                    Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

inline void Click(QWidget& widget, QPoint at = {5, 5}) {
  Send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  // The release names the left button but no longer holds it, which Qt needs in order to see a
  // full click.
  Send(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline void PressKey(QWidget& widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &release);
}

inline void Type(QLineEdit& box, const QString& text) {
  for (QChar c : text) {
    // Key code 0 with text makes the line edit insert that character. No release is sent.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&box, &press);
  }
}

inline QRect Geometry(QWidget& widget) { return widget.geometry(); }

struct WithApp {
  WithApp() { App(); }
};

}  // namespace sv::testing
