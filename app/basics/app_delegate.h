#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace vornel::shell {

class AppDefaults;

// The answer to a request to quit.
enum class TerminateReply { Now, Cancel };

// Receives what the desktop asks of the application: files and links to
// open, sign-in callbacks, and whether it may quit. It never acts on a link
// itself: links wait in two buffers until a view drains them, because they
// can arrive before any window exists.
class AppDelegate : public QObject {
  Q_OBJECT

 public:
  explicit AppDelegate(QObject *parent = nullptr);

  // Counts this launch in the settings.
  void finishLaunching(AppDefaults &defaults);

  // Routes arguments and forwarded texts as received: a text beginning
  // exactly "vornel:" is a sign-in callback (QUrl would lower-case the
  // scheme, so the text decides); any other text is a file or link to open,
  // relative paths taken from the working directory. All open texts are
  // buffered and announced before the callbacks.
  void openTexts(const QStringList &texts, const QString &workingDirectory);

  QList<QUrl> drainBufferedOpenURLs();
  QList<QUrl> drainBufferedAuthURLs();

  // Asked when the user quits; the last hook set is the one asked.
  void setConfirmTerminate(std::function<TerminateReply()> hook);
  TerminateReply shouldTerminate() const;

  static bool isCallbackText(const QString &text);

 signals:
  // "vornel.openURLs": open links were added to the buffer.
  void openURLs();
  // "vornel.authCallback": sign-in callbacks were added to the buffer.
  void authCallback();

 private:
  QList<QUrl> bufferedOpenURLs_;
  QList<QUrl> bufferedAuthURLs_;
  std::function<TerminateReply()> confirmTerminate_;
};

}  // namespace vornel::shell
