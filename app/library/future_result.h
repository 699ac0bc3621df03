#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace vornel::library {

// Hands a background result to `apply` on the context's thread, unless the
// context is gone by then. A watcher owned by the context does this: the
// context-taking continuation of this Qt version trips over a context
// destroyed while the work still runs.
template <typename T, typename Apply>
void onResult(QObject *context, QFuture<T> future, Apply apply) {
  auto *watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply = std::move(apply)]() mutable {
    watcher->deleteLater();
    apply(watcher->result());
  });
  watcher->setFuture(std::move(future));
}

}  // namespace vornel::library
