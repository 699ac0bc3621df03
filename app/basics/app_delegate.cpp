/*
 * Sorts incoming texts into files to open and sign-in callbacks, buffers each kind and announces
 * it with a signal that carries no links. Receivers fetch the links through the drain methods,
 * which also empty the buffer.
 */
#include "basics/app_delegate.h"

#include "basics/app_defaults.h"
#include "basics/app_identity.h"

#include <QLoggingCategory>

namespace vornel::shell {
namespace {

// "launch": every routed link (info, off by default).
Q_LOGGING_CATEGORY(launchLog, "launch", QtWarningMsg)

}  // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent) {}

void AppDelegate::finishLaunching(AppDefaults &defaults) {
  // The fallback 0 makes the first launch store 1.
  defaults.setValue(AppStorageKeys::launchCount, defaults.integer(AppStorageKeys::launchCount, 0) + 1);
}

bool AppDelegate::isCallbackText(const QString &text) { return text.startsWith(urlScheme + QLatin1Char(':')); }

void AppDelegate::openTexts(const QStringList &texts, const QString &workingDirectory) {
  QList<QUrl> opens;
  QList<QUrl> callbacks;
  for (const QString &text : texts) {
    if (isCallbackText(text)) {
      callbacks.append(QUrl(text));
    } else {
      opens.append(QUrl::fromUserInput(text, workingDirectory, QUrl::AssumeLocalFile));
    }
  }
  for (const QUrl &url : std::as_const(opens)) qCInfo(launchLog) << "open" << url.toString();
  // Only the scheme is logged, which keeps the rest of a callback link out of the log.
  for (const QUrl &url : std::as_const(callbacks)) qCInfo(launchLog) << "sign-in callback" << url.scheme();
  if (!opens.isEmpty()) {
    // The buffer is filled before the signal, so a slot that drains at once gets the links. One
    // signal covers the whole batch.
    bufferedOpenURLs_.append(opens);
    emit openURLs();
  }
  if (!callbacks.isEmpty()) {
    bufferedAuthURLs_.append(callbacks);
    emit authCallback();
  }
}

QList<QUrl> AppDelegate::drainBufferedOpenURLs() { return std::exchange(bufferedOpenURLs_, {}); }

QList<QUrl> AppDelegate::drainBufferedAuthURLs() { return std::exchange(bufferedAuthURLs_, {}); }

void AppDelegate::setConfirmTerminate(std::function<TerminateReply()> hook) { confirmTerminate_ = std::move(hook); }

TerminateReply AppDelegate::shouldTerminate() const {
  // Without a hook, quitting goes ahead at once.
  return confirmTerminate_ ? confirmTerminate_() : TerminateReply::Now;
}

}  // namespace vornel::shell
