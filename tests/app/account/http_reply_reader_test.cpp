// Reading the reply to a request sent with "Connection: close".

#include "account/http_reply_reader.h"

#include <gtest/gtest.h>

namespace vornel::account {
namespace {

using Progress = HttpReplyReader::Progress;

// Each reply is read twice, whole and one byte at a time, and both must end alike. A split may
// therefore fall anywhere, even between the CR and LF of a line or inside a chunk size.
TEST(HttpReplyReaderTest, ReadsEachFormOfBodyWhetherItArrivesWholeOrByteByByte) {
  const struct {
    const char *name;
    QByteArray reply;
    // Without a length or chunks, only the close ends the body. In the cut-short cases the close
    // turns Reading into Malformed.
    bool closes;  // the server closes the connection after the bytes
    Progress progress;
    // Stays 0 until the whole head has arrived: "a head cut short" has a full status line and
    // still reports 0.
    int status;
    // Compared only when the reply is complete; elsewhere the empty value is not checked.
    QByteArray body;
  } cases[] = {
      {"a sized body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, Progress::Complete, 200, "hello"},
      {"a sized body with more after it", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", false,
       Progress::Complete, 200, "he"},
      {"a chunked body",
       "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", false,
       Progress::Complete, 201, "hello"},
      {"a chunked body with trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nA: b\r\n\r\n", false,
       Progress::Complete, 200, "hello"},
      {"a body up to the close", "HTTP/1.1 500 Internal Server Error\r\n\r\noops", true, Progress::Complete, 500,
       "oops"},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, Progress::Complete, 204, ""},
      {"a body still arriving", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", false, Progress::Reading, 200, ""},
      {"a sized body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true, Progress::Malformed, 200,
       ""},
      {"a chunked body cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", true,
       Progress::Malformed, 200, ""},
      {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n", false,
       Progress::Malformed, 200, ""},
      {"a chunk too large to have arrived",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\nhello\r\n", false, Progress::Reading,
       200, ""},
      {"a chunk too large to have arrived, cut short",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\nhello\r\n", true, Progress::Malformed,
       200, ""},
      {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Le", true, Progress::Malformed, 0, ""},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, Progress::Malformed, 0, ""},
  };
  // The chunked case reads 3 bytes "hel", skipping the extension ";x=y", then 2 bytes "lo", and
  // ends at size 0. The size 7fffffffffffffff is the largest signed 64-bit number, so adding even
  // the closing CRLF to it would overflow; the reader must simply go on waiting.
  for (const auto &c : cases) {
    for (const bool byteByByte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
      HttpReplyReader reader;
      Progress progress = Progress::Reading;
      if (byteByByte) {
        // Only the last result is kept, so Complete and Malformed must hold while more bytes come:
        // with length 2 the reply is complete at "he", and "llo" follows in three more reads.
        for (const char byte : c.reply) progress = reader.read(QByteArray(1, byte));
      } else {
        progress = reader.read(c.reply);
      }
      if (c.closes) progress = reader.close();
      EXPECT_EQ(progress, c.progress);
      EXPECT_EQ(reader.status(), c.status);
      if (progress == Progress::Complete) {
        EXPECT_EQ(reader.body(), c.body);
      }
    }
  }
}

// Fields keep their order, spelling and repeats; a map by name would lose one of the two
// Set-Cookie fields.
TEST(HttpReplyReaderTest, KeepsTheReasonAndEveryHeaderField) {
  HttpReplyReader reader;
  ASSERT_EQ(reader.read("HTTP/1.1 402 Payment Required\r\nX-Vornel-AI-Remaining: 0\r\nSet-Cookie: a\r\n"
                        "Set-Cookie: b\r\nContent-Length: 0\r\n\r\n"),
            Progress::Complete);
  EXPECT_EQ(reader.reason(), "Payment Required");
  const QList<HttpReplyReader::Header> expected = {
      {"X-Vornel-AI-Remaining", "0"}, {"Set-Cookie", "a"}, {"Set-Cookie", "b"}, {"Content-Length", "0"}};
  EXPECT_EQ(reader.headers(), expected);
}

}  // namespace
}  // namespace vornel::account
