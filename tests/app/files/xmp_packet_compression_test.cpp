#include "files/xmp_packet_compression.h"

#include "support/fresh_child.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace vornel::bridge::xmp {
namespace {

// A zlib stream of `size` zero bytes, made without holding them: a few
// hundred kilobytes on disk for each hundred megabytes unpacked.
QByteArray zerosStream(qsizetype size) {
  z_stream deflation{};
  EXPECT_EQ(deflateInit(&deflation, Z_BEST_COMPRESSION), Z_OK);
  const std::vector<Bytef> zeros(1 << 16, 0);
  QByteArray stream;
  std::vector<Bytef> out(1 << 16);
  for (qsizetype left = size; left >= 0;) {
    const qsizetype take = qMin(left, qsizetype(zeros.size()));
    deflation.next_in = const_cast<Bytef *>(zeros.data());
    deflation.avail_in = uInt(take);
    left -= take;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      deflation.next_out = out.data();
      deflation.avail_out = uInt(out.size());
      status = deflate(&deflation, flush);
      stream.append(reinterpret_cast<const char *>(out.data()), qsizetype(out.size() - deflation.avail_out));
    } while (deflation.avail_out == 0);
    if (status == Z_STREAM_END) break;
  }
  deflateEnd(&deflation);
  return stream;
}

// The most memory the process has held, in bytes.
long peakMemory() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024;
}

// A packet that unpacks far past the bound is refused having unpacked no
// more than the bound: a few hundred kilobytes of PNG chunk must not cost
// the program hundreds of megabytes. Measured in a child of its own, whose
// peak starts where the test stood.
TEST(XmpPacketCompression, APacketPastTheBoundIsRefusedWithoutUnpackingIt) {
  constexpr qsizetype unpacked = 256 * 1024 * 1024;
  const QByteArray bomb = zerosStream(unpacked);
  ASSERT_LT(bomb.size(), 1024 * 1024);
  const QByteArray largest = zerosStream(largestUnpackedPacket);
  ASSERT_EQ(inflatedPacket(largest).value_or(QByteArray()).size(), largestUnpackedPacket);

  const int status = test::fresh_child_status([&] {
    const long before = peakMemory();
    const bool refused = !inflatedPacket(bomb).has_value();
    const long grown = peakMemory() - before;
    ::_exit(!refused ? 1 : grown > 64L * 1024 * 1024 ? 2 : 0);
  });
  ASSERT_TRUE(status != -1 && WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the packet was not refused; 2: it was unpacked past the bound first";
}

}  // namespace
}  // namespace vornel::bridge::xmp
