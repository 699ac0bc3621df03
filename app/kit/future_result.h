#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

namespace vornel::kit {

// Hands a background result to `apply` on the context's thread, unless the
// context is gone by then. A watcher owned by the context does this: the
// context-taking continuation of this Qt version trips over a context
// destroyed while the work still runs. Work that was dropped before it ran
// finishes without a result and hands over an empty T.
template <typename T, typename Apply>
void onResult(QObject *context, QFuture<T> future, Apply apply) {
  auto *watcher = new QFutureWatcher<T>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, apply = std::move(apply)]() mutable {
    watcher->deleteLater();
    apply(watcher->future().resultCount() > 0 ? watcher->result() : T{});
  });
  watcher->setFuture(std::move(future));
}

}  // namespace vornel::kit
