/*
 * Checks the framing of messages to and from the RAW decoder over real local sockets. A message is
 * a four-byte length, that many bytes of JSON and, for some kinds, a binary payload whose size the
 * JSON announces. Each socket test gives one end of a pair to a FrameWriter or FrameReader with a
 * time limit and plays the peer on the other end. The last test covers the limits on announced
 * payload sizes without a socket.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "raw_proto/framing.h"
#include "raw_proto/limits.h"

namespace vornel::raw_proto {
namespace {

using namespace std::chrono_literals;

// Two connected stream sockets; closed on destruction unless taken.
struct SocketPair {
  // A fatal assertion cannot be used in a constructor, so a failed call is recorded here and both
  // ends stay -1.
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketPair() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void close_end(int which) {
    ::close(fds[which]);
    // Marking the end as closed keeps the destructor from closing the same number again, which the
    // system may have given to another file by then.
    fds[which] = -1;
  }
  int fds[2] = {-1, -1};
};

// The test writes on its own thread before anything reads, so the bytes must fit in the socket's
// buffer or the call would block.
void put(int fd, const std::string &bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string frame(const std::string &json) {
  auto prefix = encode_frame_length(static_cast<std::uint32_t>(json.size()));
  return std::string(prefix.begin(), prefix.end()) + json;
}

TEST(Framing, AMessageIsLengthThenJsonThenPayload) {
  SocketPair pair;
  FrameWriter writer(pair.fds[0], 1s);
  std::vector<std::uint8_t> payload{9, 8, 7};
  ASSERT_FALSE(write_message(writer, request::Open{3}, payload).has_value());
  std::string expected = frame(R"({"Open":{"len":3}})") + "\x09\x08\x07";
  std::string got(expected.size(), '\0');
  ASSERT_EQ(::read(pair.fds[1], got.data(), got.size()), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, expected);
  // The JSON is 18 bytes long, 0x12, with the lowest byte first. The explicit 4 is needed because
  // the literal contains zero bytes.
  EXPECT_EQ(got.substr(0, 4), std::string("\x12\x00\x00\x00", 4));
}

TEST(Framing, RepliesAndPayloadsAreReadBackToBack) {
  SocketPair pair;
  std::string big(20000, 'x');  // larger than the read buffer
  // All three parts arrive together, so bytes the reader has buffered beyond the first message
  // must be kept for the calls that follow.
  put(pair.fds[1], frame(R"({"Thumbnail":{"len":20000}})") + big + frame(R"("Closed")"));
  FrameReader reader(pair.fds[0], 1s);
  auto reply = read_message(reader);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  ASSERT_EQ(payload_length(reply.value()), 20000u);
  auto payload = read_payload(reader, 20000);
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(std::string(payload.value().begin(), payload.value().end()), big);
  auto closed = read_message(reader);
  ASSERT_TRUE(closed.has_value()) << closed.error().message;
  EXPECT_TRUE(std::holds_alternative<response::Closed>(closed.value()));
  // A length of zero succeeds without waiting for data, though nothing is left to read.
  EXPECT_TRUE(read_payload(reader, 0).value().empty());
}

TEST(Framing, ReadFailures) {
  struct Case {
    std::string bytes;
    std::string message_part;
  };
  // The second case keeps the 4 length bytes and 6 of the 23 JSON bytes it announces. An empty
  // message part matches any text, which is why the loop also checks that the message is not
  // empty.
  const Case cases[] = {
      {"\x05\x00", "failed to fill whole buffer"},
      {frame(R"({"Hello":{"version":6}})").substr(0, 10), "failed to fill whole buffer"},
      {std::string("\xff\xff\xff\xff", 4), "more than the 67108864 allowed"},
      {frame(""), ""},  // empty control message: the reader's own message
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message_part);
    SocketPair pair;
    put(pair.fds[1], c.bytes);
    // Closing the peer makes the reader meet the end of the stream after these bytes; left open,
    // it would run into the time limit instead.
    pair.close_end(1);
    FrameReader reader(pair.fds[0], 1s);
    auto reply = read_message(reader);
    ASSERT_FALSE(reply.has_value());
    EXPECT_NE(reply.error().message.find(c.message_part), std::string::npos) << reply.error().message;
    EXPECT_FALSE(reply.error().message.empty());
  }
}

TEST(Framing, APeerThatStaysSilentTimesOut) {
  SocketPair pair;
  FrameReader reader(pair.fds[0], 50ms);
  auto reply = read_message(reader);
  ASSERT_FALSE(reply.has_value());
  // A limit below a second is written in milliseconds, never as "0 s".
  EXPECT_EQ(reply.error().message, "no data from the RAW decoder for 50 ms");
}

TEST(Framing, APeerThatStopsReadingTimesOut) {
  SocketPair pair;
  FrameWriter writer(pair.fds[0], 50ms);
  // Nobody reads the other end, so 64 MiB fills the socket's buffer and the write stalls.
  std::vector<std::uint8_t> large(64 << 20);
  auto failed = write_message(writer, request::Open{large.size()}, large);
  ASSERT_TRUE(failed.has_value());
  EXPECT_NE(failed->message.find("no data from the RAW decoder"), std::string::npos);
}

TEST(Framing, WritingToAClosedPeerFailsWithoutSignal) {
  SocketPair pair;
  pair.close_end(1);
  // By default, writing to a closed stream socket raises SIGPIPE and ends the process; getting an
  // error back proves that this does not happen.
  FrameWriter writer(pair.fds[0], 1s);
  auto failed = write_message(writer, request::Hello{6}, {});
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->message, "Broken pipe");
}

TEST(Limits, AnnouncedLengthsAreBoundedBeforeAnyAllocation) {
  struct Case {
    Response reply;
    bool refused;
  };
  // A small announced length does not excuse huge dimensions: 24 bytes would suit 2 * 2 pixels at
  // 6 bytes each. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, so the product has to be
  // checked in a way that survives overflow.
  const Case cases[] = {
      {response::Developed{6000, 4000, 1, {1, 1, 1}, 6000ull * 4000 * 6}, false},
      {response::Developed{2, 2, 1, {1, 1, 1}, kMaxDevelopedBytes + 1}, true},
      {response::Developed{UINT32_MAX, UINT32_MAX, 1, {1, 1, 1}, 24}, true},
      {response::Developed{65536, 65536, 1, {1, 1, 1}, 24}, true},
      {response::Thumbnail{kMaxThumbnailBytes}, false},
      {response::Thumbnail{UINT64_MAX}, true},
      {response::Closed{}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(payload_ceiling_error(c.reply).has_value(), c.refused);
}

}  // namespace
}  // namespace vornel::raw_proto
