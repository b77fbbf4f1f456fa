#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>

namespace sv::test {

// The test program's one Qt application object, made at the first call.
template <typename Application>
Application& TestApplication(const char* name) {
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};
  static Application app(argc, argv);
  return app;
}

// Handles Qt events until `condition` holds or `limit` has passed; returns whether it held.
template <typename Condition>
bool ProcessEventsUntil(Condition condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace sv::test
