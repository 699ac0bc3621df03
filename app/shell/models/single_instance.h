#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vornel::shell {

// One running Vornel per user. The first process listens on a local socket
// named after the application; a later one hands its files and links to it
// and exits.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString serverPath, QObject *parent = nullptr);

  // The socket in the user's runtime folder.
  static QString standardServerPath();

  // Starts listening. False when another instance answers (or holds the
  // turn to start for more than 10 s); a socket left by a process that died
  // is removed first.
  bool listen();

  // Hands the texts to the running instance; true when it acknowledged them
  // within the timeout.
  static bool forward(const QString &serverPath, const QStringList &texts, int timeoutMs = 3000);

 signals:
  // Texts another launch forwarded, in its order.
  void textsReceived(const QStringList &texts);

 private:
  void accept();

  QString serverPath_;
  QLocalServer server_;
};

}  // namespace vornel::shell
