#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "ffi/file_read.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

// The buffer is sized from the file's length, one byte over, and grows only
// for a file that grows while it is read: every length around the growth
// steps comes back exactly.
TEST(ReadWholeFile, AnswersExactlyTheFilesBytesWhateverItsLength) {
  const auto dir = test::scratch_dir("read_whole_file");
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536}, std::size_t{65537},
                             std::size_t{(2u << 20) + 3}}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    const auto path = dir / ("file-" + std::to_string(length));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto read = read_whole_file(path.string());
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(std::vector<std::uint8_t>(read->begin(), read->end()), bytes);
  }
}

}  // namespace
}  // namespace vornel::ffi
