#include <gtest/gtest.h>

#include "bridge/shared_engine.h"
#include "stub_engine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace vornel::bridge {
namespace {

// The engine works on its own thread; a continuation bound to an object of
// the GUI thread receives the answer there.
TEST(EngineAnswers, ArriveOnTheCallersThread) {
  // Kept for the rest of the run: destroying the application would also
  // shut down the thread pool that other tests still use.
  static int argc = 1;
  static char name[] = "app_bridge_tests";
  static char *argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  const auto &stub = testing::StubEngine::instance();
  stub.reset();
  stub.script("vornel_session_close_photo", R"({"ok":{}})");
  stub.setCallDelayMicroseconds(1000);
  SharedEngine engine(stub.calls());

  QObject receiver;
  QThread *answeredOn = nullptr;
  QThread *workedOn = nullptr;
  QEventLoop loop;
  engine.closePhoto(QStringLiteral("ffi-1"))
      .then([&workedOn](EngineResult<Done> result) {
        workedOn = QThread::currentThread();
        return result;
      })
      .then(&receiver, [&](EngineResult<Done> result) {
        EXPECT_TRUE(result);
        answeredOn = QThread::currentThread();
        loop.quit();
      });
  // Only a safety net: the answer ends the loop at once, and a loaded
  // machine running sanitizer builds can take seconds to deliver it.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(answeredOn, QThread::currentThread());
  EXPECT_NE(workedOn, QThread::currentThread());
}

}  // namespace
}  // namespace vornel::bridge
