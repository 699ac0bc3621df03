#pragma once

#include "account/http_reply_reader.h"
#include "account/server_end_check.h"

#include <QDeadlineTimer>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace vornel::account {

// One HTTP/1.1 exchange with this computer's account service on
// 127.0.0.1, over a connection that is checked before anything is sent:
// the request goes out only once the kernel shows that the connection's
// other end was accepted by a process of this user (account/server_end_check.h),
// which is looked up off the GUI thread. Behaves as
// Qt's own replies do: status and reason as attributes, header fields as
// raw headers, the body to read, Qt's errors (for statuses of 400 and above
// too), the transfer time-out and abort, which end it as cancelled.
class LoopbackHttpReply : public QNetworkReply {
  Q_OBJECT

 public:
  // Run at most once, when nothing could be sent because nobody listened
  // at the address or another user did; it ends with retry() or
  // failUnsent().
  using Recovery = std::function<void(LoopbackHttpReply &)>;

  // A transfer time-out of zero waits as long as it takes.
  LoopbackHttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QByteArray body,
                    std::chrono::milliseconds transferTimeout, Recovery recovery = {}, QObject *parent = nullptr);
  ~LoopbackHttpReply() override;

  // Connects; the reply's signals follow.
  void start();
  // Runs the exchange to its end without an event loop (on a thread of its
  // own); when the deadline passes first, the reply ends as cancelled.
  void waitForFinished(QDeadlineTimer deadline);
  // Sends the same request to the request's address instead.
  void retry(const QNetworkRequest &request);
  // Ends the reply with the reason nothing was sent.
  void failUnsent();

  void abort() override;
  qint64 bytesAvailable() const override;
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char *data, qint64 maxSize) override;
  qint64 writeData(const char *, qint64) override { return -1; }

 private:
  void connected();
  void checked(int check, const ServerEndCheck &result);
  void socketFailed();
  void received();
  void closed();
  void unsent(NetworkError code, const QString &reason);
  void finishHead();
  void finishReply();
  void finishWith(NetworkError code, const QString &text);
  QByteArray requestBytes() const;

  QByteArray verb_;
  QByteArray body_;
  QTcpSocket *socket_ = nullptr;
  bool sent_ = false;
  bool blocking_ = false;
  int checks_ = 0;
  bool checking_ = false;
  QFuture<ServerEndCheck> check_;
  HttpReplyReader reader_;
  QByteArray content_;
  qint64 readAt_ = 0;
  QTimer transferTimer_;
  Recovery recovery_;
  NetworkError unsentCode_ = NoError;
  QString unsentReason_;
};

}  // namespace vornel::account
