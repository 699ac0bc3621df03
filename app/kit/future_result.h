#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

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

// Hands the result to `apply` only when the work answered one, as a
// continuation would: for results with no empty value (an engine's answer),
// or whose empty value would read as an answer.
template <typename T, typename Apply>
void onAnswer(QObject *context, QFuture<T> future, Apply apply) {
  whenFinished(context, std::move(future), [apply = std::move(apply)](const QFuture<T> &done) mutable {
    if (done.resultCount() > 0) apply(done.result());
  });
}

}  // namespace vornel::kit
