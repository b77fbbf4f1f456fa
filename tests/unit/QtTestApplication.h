#pragma once

#include <QApplication>

namespace sv::testing {

// The test program's one Qt application object, made at the first call (offscreen in unit tests).
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "unit_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) app = new QApplication(argc, argv);
  return *app;
}

}  // namespace sv::testing
