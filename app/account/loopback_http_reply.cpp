#include "account/loopback_http_reply.h"

#include "account/server_end_check.h"
#include "kit/future_result.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

#include <unistd.h>

namespace vornel::account {
namespace {

const QString refusedText = QStringLiteral("The account service of this computer is not running.");
const QString foreignText =
    QStringLiteral("The account service's address on this computer belongs to another user: nothing was sent there.");
const QString unacceptedText =
    QStringLiteral("The account service of this computer did not take the connection: nothing was sent there.");
const QString uncheckedText = QStringLiteral(
    "The connection to the account service of this computer could not be checked (%1): nothing was "
    "sent there.");
const QString unaskedText = QStringLiteral(
    "The kernel could not be asked who took the connection to the account service of this computer (%1): nothing "
    "was sent there.");

QByteArray verbOf(QNetworkAccessManager::Operation operation, const QNetworkRequest &request) {
  switch (operation) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    default: return request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
  }
}

// As Qt's own HTTP replies report statuses of 400 and above.
QNetworkReply::NetworkError errorForStatus(int status) {
  switch (status) {
    case 400:
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    // 500 has its own case above, so 502 becomes UnknownServerError and 422 UnknownContentError.
    default: return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
  }
}

// A check may wait for its accept: the checks have threads of their own, so
// that they neither wait behind the program's file work nor hold it up.
QThreadPool &serverEndChecks() {
  static QThreadPool pool;
  return pool;
}

bool isOneOf(const QByteArray &name, std::initializer_list<const char *> names) {
  for (const char *candidate : names)
    if (name.compare(candidate, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

LoopbackHttpReply::LoopbackHttpReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request,
                                     QByteArray body, std::chrono::milliseconds transferTimeout, Recovery recovery,
                                     QObject *parent)
    : QNetworkReply(parent), verb_(verbOf(operation, request)), body_(std::move(body)), recovery_(std::move(recovery)) {
  setOperation(operation);
  setRequest(request);
  setUrl(request.url());
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  transferTimer_.setSingleShot(true);
  // Zero means no limit: the timer is started only where its interval is above zero.
  transferTimer_.setInterval(transferTimeout);
  connect(&transferTimer_, &QTimer::timeout, this, &LoopbackHttpReply::abort);
}

LoopbackHttpReply::~LoopbackHttpReply() = default;

void LoopbackHttpReply::start() {
  // The start may be queued, and an abort can come before it.
  if (isFinished()) return;
  const QUrl address = url();
  if (address.scheme() != QLatin1String("http") || address.host() != QLatin1String("127.0.0.1") ||
      address.port() <= 0) {
    return finishWith(ProtocolUnknownError, QStringLiteral("Not an address of this computer's account service."));
  }
  // retry() comes through here too. The reader needs no reset, since it is fed only after sent_ is
  // set.
  sent_ = false;
  socket_ = new QTcpSocket(this);
  connect(socket_, &QTcpSocket::connected, this, &LoopbackHttpReply::connected);
  connect(socket_, &QTcpSocket::errorOccurred, this, &LoopbackHttpReply::socketFailed);
  connect(socket_, &QTcpSocket::readyRead, this, &LoopbackHttpReply::received);
  connect(socket_, &QTcpSocket::disconnected, this, &LoopbackHttpReply::closed);
  // Each written piece restarts the timer, so it limits how long nothing moves, not the whole
  // transfer.
  connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
    if (transferTimer_.interval() > 0) transferTimer_.start();
  });
  if (transferTimer_.interval() > 0) transferTimer_.start();
  socket_->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(address.port()));
}

void LoopbackHttpReply::waitForFinished(QDeadlineTimer deadline) {
  // Makes connected() do its check in place, since this wait runs no event loop to bring back an
  // answer from the pool.
  blocking_ = true;
  while (!isFinished()) {
    if (deadline.hasExpired()) return abort();
    // A recovery took the socket and answers on the GUI thread, which this
    // wait does not serve: nothing was sent, and nothing will be.
    if (!socket_) return failUnsent();
    if (checking_) {
      checked(checks_, check_.result());
      continue;
    }
    // At most a second at a time, so the deadline and the state are looked at again: 5000 ms left
    // waits 1000, 300 ms left waits 300.
    const int wait = int(qMin<qint64>(deadline.remainingTime(), 1000));
    switch (socket_->state()) {
      case QAbstractSocket::HostLookupState:
      case QAbstractSocket::ConnectingState: socket_->waitForConnected(wait); break;
      case QAbstractSocket::ConnectedState:
        if (socket_->bytesToWrite() > 0) {
          socket_->waitForBytesWritten(wait);
        } else {
          socket_->waitForReadyRead(wait);
        }
        break;
      // Neither connected nor connecting: closed() either ends the reply or gives up the socket,
      // so the loop does not spin here.
      default: closed(); break;
    }
  }
}

// Whoever listens at the address has taken this connection; nothing goes
// out before the kernel shows that a process of this user accepted it. The
// lookup may wait for that, so it runs off the reply's thread, unless that
// thread is already one of its own.
void LoopbackHttpReply::connected() {
  // The ends are copied into the lookup, so the worker never touches the socket.
  const std::optional<sockdiag::TcpEnds> ends = sockdiag::tcpEndsOf(int(socket_->socketDescriptor()));
  if (!ends) return unsent(ConnectionRefusedError, uncheckedText.arg(QStringLiteral("no connection")));
  const int check = ++checks_;
  const auto lookUp = [ends = *ends] { return awaitServerEnd(ends, getuid(), serverEndPatience); };
  if (blocking_) return checked(check, lookUp());
  checking_ = true;
  check_ = QtConcurrent::run(&serverEndChecks(), lookUp);
  // A reply aborted meanwhile may be deleted before the check ends; its
  // answer then goes nowhere.
  kit::onAnswer(this, check_, [this, check](const ServerEndCheck &result) { checked(check, result); });
}

void LoopbackHttpReply::checked(int check, const ServerEndCheck &result) {
  // A late answer is ignored when the reply ended, a newer check began, the socket was given up or
  // the request already went out.
  if (isFinished() || check != checks_ || !socket_ || sent_) return;
  checking_ = false;
  switch (result.end) {
    case ServerEnd::User: break;
    case ServerEnd::OtherUser: return unsent(ConnectionRefusedError, foreignText);
    case ServerEnd::NotShown: return unsent(ConnectionRefusedError, unacceptedText);
    case ServerEnd::Unknown:
      return unsent(ConnectionRefusedError, unaskedText.arg(QString::fromLocal8Bit(std::strerror(result.error))));
  }
  // From here the service may act on the request, so nothing may send it again; set before the
  // write so that a failure during it already counts as sent.
  sent_ = true;
  socket_->write(requestBytes());
}

void LoopbackHttpReply::socketFailed() {
  if (isFinished()) return;
  if (!sent_) return unsent(ConnectionRefusedError, refusedText);
  // A close by the server can be the regular end of a reply without a length.
  if (socket_->error() == QAbstractSocket::RemoteHostClosedError) return closed();
  finishWith(UnknownNetworkError, socket_->errorString());
}

void LoopbackHttpReply::received() {
  // Bytes that come before the request went out are no answer to it and stay unread.
  if (isFinished() || !sent_) return;
  if (transferTimer_.interval() > 0) transferTimer_.start();
  const bool hadHead = reader_.hasHead();
  const HttpReplyReader::Progress progress = reader_.read(socket_->readAll());
  if (!hadHead && reader_.hasHead()) finishHead();
  if (progress == HttpReplyReader::Progress::Complete) return finishReply();
  if (progress == HttpReplyReader::Progress::Malformed)
    finishWith(ProtocolFailure, QStringLiteral("The account service of this computer answered unreadably."));
}

void LoopbackHttpReply::closed() {
  if (isFinished()) return;
  if (!sent_) return unsent(ConnectionRefusedError, refusedText);
  // Bytes still buffered in the socket are read first; they may complete the reply.
  received();
  if (isFinished()) return;
  const bool hadHead = reader_.hasHead();
  if (reader_.close() == HttpReplyReader::Progress::Complete) {
    if (!hadHead) finishHead();
    return finishReply();
  }
  finishWith(RemoteHostClosedError, QStringLiteral("The account service of this computer closed the connection."));
}

void LoopbackHttpReply::unsent(NetworkError code, const QString &reason) {
  // Disconnected first, because abort() makes the socket report its closing, which would lead back
  // into closed().
  socket_->disconnect(this);
  socket_->abort();
  // Deleted later, as this can run inside one of the socket's own signals.
  socket_->deleteLater();
  socket_ = nullptr;
  unsentCode_ = code;
  unsentReason_ = reason;
  if (!recovery_) return failUnsent();
  // Taken out before it runs, so a second attempt that sends nothing ends in failUnsent(). A
  // running transfer timer is not stopped and so limits the recovery as well.
  const Recovery recovery = std::exchange(recovery_, {});
  recovery(*this);
}

// The verb and the body stay those of the first attempt; address and header fields come from the
// given request.
void LoopbackHttpReply::retry(const QNetworkRequest &request) {
  setRequest(request);
  setUrl(request.url());
  start();
}

void LoopbackHttpReply::failUnsent() { finishWith(unsentCode_, unsentReason_); }

void LoopbackHttpReply::finishHead() {
  setAttribute(QNetworkRequest::HttpStatusCodeAttribute, reader_.status());
  setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reader_.reason());
  QList<QByteArray> names;
  for (const auto &[name, value] : reader_.headers()) {
    const bool repeated = names.contains(name.toLower());
    // setRawHeader() replaces the value, so repeated fields are joined here: Via: a and via: b
    // give a, b.
    setRawHeader(name, repeated ? rawHeader(name) + ", " + value : value);
    names.append(name.toLower());
  }
  emit metaDataChanged();
}

void LoopbackHttpReply::finishReply() {
  transferTimer_.stop();
  socket_->disconnect(this);
  socket_->abort();
  content_ = reader_.body();
  const int status = reader_.status();
  if (!content_.isEmpty()) emit readyRead();
  if (status >= 400) {
    setError(errorForStatus(status), QStringLiteral("Error transferring %1 - server replied: %2")
                                         .arg(url().toString(), QString::fromLatin1(reader_.reason())));
  }
  setFinished(true);
  if (status >= 400) emit errorOccurred(error());
  emit finished();
}

void LoopbackHttpReply::finishWith(NetworkError code, const QString &text) {
  // The first ending wins: a timeout or abort after the reply finished changes nothing.
  if (isFinished()) return;
  transferTimer_.stop();
  if (socket_) {
    socket_->disconnect(this);
    socket_->abort();
  }
  // content_ stays empty here, so a reply that breaks off gives no part of its body.
  setError(code, text);
  setFinished(true);
  emit errorOccurred(code);
  emit finished();
}

// Also what the transfer timer calls, so a timeout is reported as a canceled operation.
void LoopbackHttpReply::abort() { finishWith(OperationCanceledError, QStringLiteral("Operation canceled")); }

qint64 LoopbackHttpReply::bytesAvailable() const { return content_.size() - readAt_ + QIODevice::bytesAvailable(); }

qint64 LoopbackHttpReply::readData(char *data, qint64 maxSize) {
  const qint64 count = qMin(maxSize, content_.size() - readAt_);
  // -1 marks the end of the body, 0 that nothing is there yet.
  if (count <= 0) return isFinished() ? -1 : 0;
  std::memcpy(data, content_.constData() + readAt_, size_t(count));
  readAt_ += count;
  return count;
}

QByteArray LoopbackHttpReply::requestBytes() const {
  const QUrl address = url();
  QByteArray target = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  // An address without a path would give an empty target, or ?x=1 alone, which becomes /?x=1.
  if (!target.startsWith('/')) target.prepend('/');
  QByteArray bytes =
      verb_ + ' ' + target + " HTTP/1.1\r\nHost: " + address.authority(QUrl::FullyEncoded).toUtf8() + "\r\n";
  const QNetworkRequest sent = request();
  for (const QByteArray &name : sent.rawHeaderList()) {
    // These three are written here; a caller's own would contradict them.
    if (!isOneOf(name, {"Host", "Connection", "Content-Length"})) bytes += name + ": " + sent.rawHeader(name) + "\r\n";
  }
  // An empty POST or PUT still states its length of 0; an empty GET states none.
  if (!body_.isEmpty() || verb_ == "POST" || verb_ == "PUT")
    bytes += "Content-Length: " + QByteArray::number(body_.size()) + "\r\n";
  return bytes + "Connection: close\r\n\r\n" + body_;
}

}  // namespace vornel::account
