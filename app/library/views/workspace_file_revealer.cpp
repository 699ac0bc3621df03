/*
 * Makes one blocking call to the file manager over the session bus and falls back to opening the
 * containing folder when no proper reply arrives.
 */
#include "library/views/workspace_file_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace vornel::library {

void WorkspaceFileRevealer::reveal(const QString &path) {
  const QUrl file = QUrl::fromLocalFile(path);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{file.toString()} << QString();
  // Holds the calling thread for up to 3000 ms; a missing service or a timeout yields an error
  // message, which fails the type check below.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (reply.type() == QDBusMessage::ReplyMessage) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace vornel::library
