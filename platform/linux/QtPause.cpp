/*
 * Pauses by running a nested event loop that a single-shot timer quits.
 */
#include "QtPause.h"

#include <QEventLoop>
#include <QTimer>

namespace sv {

void QtPause::For(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace sv
