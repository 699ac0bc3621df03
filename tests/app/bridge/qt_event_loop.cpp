#include "qt_event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vornel::test {

void ensureCoreApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "vornel-tests";
  static char *argv[] = {name, nullptr};
  // Kept for the whole process: destroying it among the static destructors
  // would race Qt's own globals.
  static QCoreApplication *application = new QCoreApplication(argc, argv);
  (void)application;
}

void runEventLoopFor(int milliseconds) {
  runEventLoopUntil([] { return false; }, milliseconds);
}

bool runEventLoopUntil(const std::function<bool()> &condition, int timeoutMilliseconds) {
  const QDeadlineTimer deadline(timeoutMilliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

}  // namespace vornel::test
