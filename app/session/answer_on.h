#pragma once

// Engine answers taken on the receiver's thread. Unlike QFuture::then with a
// context object, a receiver destroyed while its request is still running is
// simply not called: the engine may answer after the session is gone (at
// shutdown, or a test's session), and the answer is then no longer wanted.

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <utility>

namespace vornel::session {

template <class T, class Handler>
void answerOn(QObject *receiver, QFuture<T> future, Handler handler) {
  future.then([receiver = QPointer<QObject>(receiver), handler = std::move(handler)](T result) mutable {
    if (!receiver) return;
    QMetaObject::invokeMethod(receiver.data(),
                              [receiver, handler = std::move(handler), result = std::move(result)]() mutable {
                                if (receiver) handler(std::move(result));
                              });
  });
}

template <class Handler>
void answerOn(QObject *receiver, QFuture<void> future, Handler handler) {
  future.then([receiver = QPointer<QObject>(receiver), handler = std::move(handler)]() mutable {
    if (!receiver) return;
    QMetaObject::invokeMethod(receiver.data(), [receiver, handler = std::move(handler)]() mutable {
      if (receiver) handler();
    });
  });
}

}  // namespace vornel::session
