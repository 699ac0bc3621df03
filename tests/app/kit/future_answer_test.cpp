/*
 * Checks how a future's answer reaches a callback bound to a receiver object. A future that is
 * already finished calls back inside onAnswer itself, one finished on another thread calls back
 * through the receiver's event loop, and deleting the receiver drops the call. Late answers
 * therefore need a core application and a running event loop before they can be checked.
 */
#include "kit/future_result.h"

#include "qt_event_loop.h"

#include <QPromise>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace vornel::kit::test {
namespace {

TEST(FutureAnswerTest, AReadyAnswerIsTakenAtOnceAndALaterOneOnTheReceiversThread) {
  vornel::test::ensureCoreApplication();
  QObject receiver;
  int ready = 0;
  kit::onAnswer(&receiver, QtFuture::makeReadyFuture(7), [&ready](int value) { ready = value; });
  EXPECT_EQ(ready, 7);

  QPromise<int> promise;
  promise.start();
  QThread *answeredOn = nullptr;
  int later = 0;
  kit::onAnswer(&receiver, promise.future(), [&](int value) {
    later = value;
    answeredOn = QThread::currentThread();
  });
  std::thread([&promise] {
    promise.addResult(11);
    promise.finish();
  }).join();
  EXPECT_TRUE(vornel::test::runEventLoopUntil([&later] { return later == 11; }, 5000));
  EXPECT_EQ(answeredOn, receiver.thread());
}

// The work ends on another thread while the receiver goes: whichever comes
// first, the answer never reaches a receiver that is gone.
TEST(FutureAnswerTest, AReceiverDeletedAsTheWorkEndsIsNeverAnswered) {
  vornel::test::ensureCoreApplication();
  std::atomic<int> answers = 0;
  // One round meets one ordering of the delete and the finish, so many are run to meet several.
  for (int round = 0; round < 100; ++round) {
    auto *receiver = new QObject;
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    kit::onAnswer(receiver, promise->future(), [receiver, &answers](int) {
      receiver->setObjectName("answered");
      ++answers;
    });
    std::thread worker([promise] {
      promise->addResult(1);
      promise->finish();
    });
    delete receiver;
    worker.join();
  }
  // Gives calls still queued from the rounds a chance to run before the count is read.
  vornel::test::runEventLoopFor(50);
  EXPECT_EQ(answers, 0);
}

}  // namespace
}  // namespace vornel::kit::test
