// Closing a file never waits for a decoder that is busy with another
// request: a photo is closed under its session's lock, and a decoder slow on
// (or stuck in) another session's file must not hold that session up.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/rawd.h"
#include "support/fake_decoder.h"
#include "support/raw_decoder_script.h"
#include "support/test_paths.h"

namespace vornel {
namespace {

TEST(DecoderCloses, ACloseDuringAnotherExchangeIsSentWhenThatExchangeEnds) {
  const std::string meta = test::opened_line(test::raw_meta_json(), 8).substr(6);
  test::FakeDecoder fake(
      test::scratch_dir("close_while_busy"),
      {test::hello_reply(), test::opened_line(test::raw_meta_json(), 7), "wait 2000 " + meta, R"(reply "Closed")"});
  rawd::DecoderClient client{std::chrono::seconds(30)};
  ASSERT_FALSE(client.set_helper_path(fake.program()).has_value());
  const std::vector<std::uint8_t> file{1, 2, 3};
  auto first = client.open(file);
  ASSERT_TRUE(first.has_value()) << first.error().display();

  std::atomic<bool> second_done = false;
  std::thread second([&] {
    EXPECT_TRUE(client.open(file).has_value());
    second_done = true;
  });
  for (int wait = 0; wait < 3000 && fake.log().size() < 4; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(fake.log().size(), 4u);  // start, Hello, Open, Open

  client.close(first.value().handle);
  EXPECT_FALSE(second_done) << "the close waited for the other exchange";
  second.join();
  const auto log = fake.log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(), R"({"Close":{"handle":7}})");
}

}  // namespace
}  // namespace vornel
