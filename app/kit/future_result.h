#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

namespace vornel::kit {

// Background work answered on the context's thread, and only while the
// context lives: a watcher owned by the context goes with it, and work that
// ends after that is simply not answered. The continuation of this Qt
// version that takes a context instead asserts that the context still
// exists when the work ends (a release build races with its deletion), so
// it is no form for an object that can go first: a reply that is aborted,
// a run ended by quitting.
template <typename T, typename Apply>
void whenFinished(QObject *context, QFuture<T> future, Apply apply) {
  auto *watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply = std::move(apply)]() mutable {
    watcher->deleteLater();
    apply(watcher->future());
  });
  watcher->setFuture(std::move(future));
}

// Hands the result to `apply`. Work that was dropped before it ran finishes
// without a result and hands over an empty T.
template <typename T, typename Apply>
void onResult(QObject *context, QFuture<T> future, Apply apply) {
  whenFinished(context, std::move(future), [apply = std::move(apply)](const QFuture<T> &done) mutable {
    apply(done.resultCount() > 0 ? done.result() : T{});
  });
}

namespace answer_detail {

// The answer is handed to a stand-in on the context's thread that lives
// until the answer has been taken: asked from the working thread, whether
// the context lives could change before the answer is posted to it, while
// on the context's own thread it cannot.
inline std::shared_ptr<QObject> relayFor(QObject *context) {
  auto *relay = new QObject;
  if (relay->thread() != context->thread()) relay->moveToThread(context->thread());
  return {relay, [](QObject *gone) { gone->deleteLater(); }};
}

}  // namespace answer_detail

// Hands the result to `apply` only when the work answered one, as a
// continuation would: for results with no empty value (an engine's answer),
// or whose empty value would read as an answer. An answer given on the
// context's own thread (a ready one, or a substitute engine's) is taken at
// once; one from another thread arrives through the context's event loop.
template <typename T, typename Apply>
void onAnswer(QObject *context, QFuture<T> future, Apply apply) {
  future.then([relay = answer_detail::relayFor(context), context = QPointer<QObject>(context),
               apply = std::move(apply)](T result) mutable {
    QObject *const on = relay.get();
    QMetaObject::invokeMethod(
        on, [relay = std::move(relay), context, apply = std::move(apply), result = std::move(result)]() mutable {
          if (context) apply(std::move(result));
        });
  });
}

template <typename Apply>
void onAnswer(QObject *context, QFuture<void> future, Apply apply) {
  future.then([relay = answer_detail::relayFor(context), context = QPointer<QObject>(context),
               apply = std::move(apply)]() mutable {
    QObject *const on = relay.get();
    QMetaObject::invokeMethod(on, [relay = std::move(relay), context, apply = std::move(apply)]() mutable {
      if (context) apply();
    });
  });
}

}  // namespace vornel::kit
