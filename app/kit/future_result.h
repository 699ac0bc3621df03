#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThread>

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

// Hands the result to `apply` only when the work answered one, as a
// continuation would: for results with no empty value (an engine's answer),
// or whose empty value would read as an answer. An answer given on the
// context's own thread (a ready one, or a substitute engine's) is taken at
// once; one given on another thread comes through a watcher the context
// owns, as whenFinished's do.
template <typename T, typename Apply>
void onAnswer(QObject *context, QFuture<T> future, Apply apply) {
  struct Answer {
    Apply apply;
    bool taken = false;  // read and set on the context's thread alone
  };
  auto answer = std::make_shared<Answer>(Answer{std::move(apply)});
  future.then([answer, context = QPointer<QObject>(context), home = context->thread()](T result) {
    if (QThread::currentThread() != home || !context || answer->taken) return;
    answer->taken = true;
    answer->apply(std::move(result));
  });
  whenFinished(context, std::move(future), [answer](const QFuture<T> &done) {
    if (answer->taken || done.resultCount() == 0) return;
    answer->taken = true;
    answer->apply(done.result());
  });
}

template <typename Apply>
void onAnswer(QObject *context, QFuture<void> future, Apply apply) {
  struct Answer {
    Apply apply;
    bool taken = false;
  };
  auto answer = std::make_shared<Answer>(Answer{std::move(apply)});
  future.then([answer, context = QPointer<QObject>(context), home = context->thread()] {
    if (QThread::currentThread() != home || !context || answer->taken) return;
    answer->taken = true;
    answer->apply();
  });
  whenFinished(context, std::move(future), [answer](const QFuture<void> &done) {
    if (answer->taken || done.isCanceled()) return;
    answer->taken = true;
    answer->apply();
  });
}

}  // namespace vornel::kit
