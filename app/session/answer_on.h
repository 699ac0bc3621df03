#pragma once

// Engine answers taken on the receiver's thread, and only while the receiver
// lives: the engine may answer after the session is gone (at shutdown, or a
// test's session), and the answer is then no longer wanted. An answer that
// is already there when asked for is taken at once, as the caller's next
// line may expect.

#include "kit/future_result.h"

#include <QFuture>
#include <QObject>

#include <utility>

namespace vornel::session {

template <class T, class Handler>
void answerOn(QObject *receiver, QFuture<T> future, Handler handler) {
  if (future.isFinished()) {
    if (future.resultCount() > 0) handler(future.result());
    return;
  }
  kit::onAnswer(receiver, std::move(future), std::move(handler));
}

template <class Handler>
void answerOn(QObject *receiver, QFuture<void> future, Handler handler) {
  if (future.isFinished()) {
    if (!future.isCanceled()) handler();
    return;
  }
  kit::whenFinished(receiver, std::move(future), [handler = std::move(handler)](const QFuture<void> &done) mutable {
    if (!done.isCanceled()) handler();
  });
}

}  // namespace vornel::session
