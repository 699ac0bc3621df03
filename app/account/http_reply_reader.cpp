/*
 * Parses one HTTP/1.x reply piece by piece as its bytes arrive. read() gathers them in received_,
 * readHead() waits for the empty line, and from then on readBody() decides whether the body ends
 * by chunks, by length or by the connection closing. close() settles what is still open. Once the
 * answer is Complete or Malformed it stays so, and later bytes are dropped.
 */
#include "account/http_reply_reader.h"

namespace vornel::account {
namespace {

using Progress = HttpReplyReader::Progress;

bool hasNoBody(int status) { return status < 200 || status == 204 || status == 304; }

}  // namespace

Progress HttpReplyReader::read(const QByteArray &bytes) {
  if (progress_ != Progress::Reading) return progress_;
  received_ += bytes;
  progress_ = hasHead() ? readBody(false) : readHead();
  return progress_;
}

Progress HttpReplyReader::close() {
  // Without a head there is nothing to deliver; a body with neither chunks nor a length ends
  // properly here, while one cut short is malformed.
  if (progress_ == Progress::Reading) progress_ = hasHead() ? readBody(true) : Progress::Malformed;
  return progress_;
}

Progress HttpReplyReader::readHead() {
  const qsizetype end = received_.indexOf("\r\n\r\n");
  if (end < 0) return Progress::Reading;
  const QList<QByteArray> lines = received_.left(end).split('\n');
  const QByteArray statusLine = lines.first().trimmed();
  const QList<QByteArray> parts = statusLine.split(' ');
  bool ok = false;
  const int status = parts.size() >= 2 && parts[1].size() == 3 ? parts[1].toInt(&ok) : 0;
  if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100) return Progress::Malformed;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon <= 0) return Progress::Malformed;
    const QByteArray name = lines[i].left(colon).trimmed();
    const QByteArray value = lines[i].mid(colon + 1).trimmed();
    headers_.append({name, value});
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
      length_ = value.toLongLong(&ok);
      if (!ok || *length_ < 0) return Progress::Malformed;
    } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
      chunked_ = value.toLower().contains("chunked");
    }
  }
  // Set only after every header line parsed, because a status above zero is what hasHead()
  // reports.
  status_ = status;
  // For HTTP/1.1 200 OK this skips 8 + 1 + 3 characters and trims the rest to OK.
  reason_ = statusLine.mid(parts[0].size() + 1 + parts[1].size()).trimmed();
  // Overrides a Content-Length that a 304 may carry for a body it does not send, so the reply
  // completes at once.
  if (hasNoBody(status)) length_ = 0;
  received_.remove(0, end + 4);
  return readBody(false);
}

Progress HttpReplyReader::readBody(bool closed) {
  if (chunked_ && !hasNoBody(status_)) {
    const Progress progress = readChunks();
    return progress == Progress::Reading && closed ? Progress::Malformed : progress;
  }
  if (!length_) {
    body_ = received_;
    return closed ? Progress::Complete : Progress::Reading;
  }
  if (received_.size() < *length_) return closed ? Progress::Malformed : Progress::Reading;
  body_ = received_.left(*length_);
  return Progress::Complete;
}

// Decodes the chunks that arrived whole since the last read; what was
// decoded stays in the body and is not read again.
Progress HttpReplyReader::readChunks() {
  for (;;) {
    const qsizetype lineEnd = received_.indexOf("\r\n", decodedTo_);
    if (lineEnd < 0) return Progress::Reading;
    const qsizetype next = lineEnd + 2;
    if (inTrailer_) {
      // The trailer fields after the last chunk, up to the empty line.
      if (lineEnd == decodedTo_) return Progress::Complete;
      decodedTo_ = next;
      continue;
    }
    const QByteArray sizeText = received_.mid(decodedTo_, lineEnd - decodedTo_).split(';').first().trimmed();
    bool ok = false;
    const qint64 size = sizeText.toLongLong(&ok, 16);
    if (!ok || size < 0) return Progress::Malformed;
    if (size == 0) {
      inTrailer_ = true;
      decodedTo_ = next;
      continue;
    }
    // Compared with what arrived, not added to where it starts: a size
    // near the largest number would overflow.
    if (size > received_.size() - next - 2) return Progress::Reading;
    if (received_.mid(next + size, 2) != "\r\n") return Progress::Malformed;
    body_ += received_.mid(next, size);
    decodedTo_ = next + size + 2;
  }
}

}  // namespace vornel::account
