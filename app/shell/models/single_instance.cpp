/*
 * Settles which process owns a local socket path and passes texts to it. When `listen` returns
 * false, a launch can call `forward`, whose frame `accept` reads in the owning process and answers
 * with one byte. A frame is a four-byte big-endian length and then that many bytes, and both ends
 * hold it to `maxForwardedBytes`.
 */
#include "shell/models/single_instance.h"

#include "basics/app_identity.h"
#include "shell/models/launch_arguments.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>

namespace vornel::shell {
namespace {

const char acknowledgement = '\x01';

}  // namespace

SingleInstance::SingleInstance(QString serverPath, QObject *parent)
    : QObject(parent), serverPath_(std::move(serverPath)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::standardServerPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(appIdentifier);
}

bool SingleInstance::listen() {
  // Listening with access options moves the socket into place, replacing
  // any socket there, so listen alone cannot tell who was first: launches
  // take turns under a lock file, and a launch that finds a server answering
  // forwards to it.
  QLockFile turn(serverPath_ + QStringLiteral(".lock"));
  // The lock is held until the function returns, so probing, removing and listening form one turn
  // that no other launch can enter halfway.
  turn.setStaleLockTime(10000);
  if (!turn.tryLock(10000)) return false;
  QLocalSocket probe;
  probe.connectToServer(serverPath_);
  if (probe.waitForConnected(1000)) {
    probe.abort();
    return false;
  }
  // Nobody answers: a socket left there is from a process that ended.
  QLocalServer::removeServer(serverPath_);
  return server_.listen(serverPath_);
}

bool SingleInstance::forward(const QString &serverPath, const QStringList &texts, int timeoutMs) {
  const QByteArray frame = encodeForwardedTexts(texts);
  // The limit leaves out the four header bytes, matching the receiver's test on the length alone.
  if (frame.size() - 4 > maxForwardedBytes) return false;
  QElapsedTimer clock;
  clock.start();
  // One budget covers connecting, writing and waiting for the answer: with 3000 ms allowed and
  // 1200 spent, the next wait gets 1800. The floor of 0 matters because Qt takes -1 as no time
  // limit.
  const auto remaining = [&] { return int(std::max<qint64>(0, timeoutMs - clock.elapsed())); };
  QLocalSocket socket;
  socket.connectToServer(serverPath);
  if (!socket.waitForConnected(remaining())) return false;
  socket.write(frame);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(remaining())) return false;
  }
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(remaining())) return false;
  }
  return socket.read(1) == QByteArray(1, acknowledgement);
}

void SingleInstance::accept() {
  while (QLocalSocket *socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // The socket is a stream, so a frame may come in pieces; each readyRead looks again and
      // returns until the frame is whole.
      if (socket->bytesAvailable() < 4) return;
      char header[4];
      // Peeked, not read, so the header is still there next time: a length of 5 waits until 9
      // bytes are available.
      socket->peek(header, 4);
      const quint32 length = qFromBigEndian<quint32>(header);
      if (length > quint32(maxForwardedBytes)) {
        socket->abort();
        return;
      }
      if (socket->bytesAvailable() < qint64(length) + 4) return;
      socket->skip(4);
      const std::optional<QStringList> texts = decodeForwardedTexts(socket->read(length));
      if (!texts) {
        socket->abort();
        return;
      }
      // Acknowledged before the signal, so slow work in a receiver does not use up the sender's
      // timeout.
      socket->write(QByteArray(1, acknowledgement));
      socket->flush();
      emit textsReceived(*texts);
    });
  }
}

}  // namespace vornel::shell
