#include "qt_event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace vornel::test {

namespace {

// One turn: what is queued now, then a breath for other threads.
void runOneTurn() {
  QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QThread::msleep(2);
}

}  // namespace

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
  // A loaded machine can stall a single turn past the whole time; the
  // minimum still carries work queued a few hops deep through, as an
  // unloaded run does.
  constexpr int minimumTurns = 10;
  const QDeadlineTimer deadline(milliseconds);
  for (int turn = 0; turn < minimumTurns || !deadline.hasExpired(); ++turn) runOneTurn();
}

bool runEventLoopUntil(const std::function<bool()> &condition, int timeoutMilliseconds) {
  const QDeadlineTimer deadline(timeoutMilliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    runOneTurn();
  }
  return true;
}

}  // namespace vornel::test
