#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace vornel::account {

// The reply to one HTTP/1.1 request whose connection the server closes
// after answering (the request asked for "Connection: close"): its status,
// its header fields and its body, with a chunked body decoded.
class HttpReplyReader {
 public:
  enum class Progress { Reading, Complete, Malformed };
  using Header = std::pair<QByteArray, QByteArray>;

  // Takes the bytes that arrived.
  Progress read(const QByteArray &bytes);
  // The server closed the connection: a reply without a length ends here.
  Progress close();

  bool hasHead() const { return status_ > 0; }
  int status() const { return status_; }
  const QByteArray &reason() const { return reason_; }
  const QList<Header> &headers() const { return headers_; }
  const QByteArray &body() const { return body_; }

 private:
  Progress readHead();
  Progress readBody(bool closed);
  Progress readChunks();

  QByteArray received_;
  int status_ = 0;
  QByteArray reason_;
  QList<Header> headers_;
  std::optional<qint64> length_;
  bool chunked_ = false;
  qsizetype decodedTo_ = 0;  // in received_: where the next chunk starts
  bool inTrailer_ = false;
  QByteArray body_;
  Progress progress_ = Progress::Reading;
};

}  // namespace vornel::account
