#include "files/serialized_file_writes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace vornel::bridge {
namespace {

// Waits until the given number of writes have taken their place in the file's
// queue; a loaded machine may take a while to start a thread.
bool waitForWritesInFlight(const QString &file, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (serializedWritesInFlight(file) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Each write changes what the file holds when it runs: none waiting behind
// another is left out.
TEST(SerializedFileWrites, WritesToOneFileRunOneAtATime) {
  const QString file = QStringLiteral("/tmp/vornel-serialized-writes-test/photo.jpg");
  std::promise<void> firstEntered;
  std::promise<void> releaseFirst;
  std::atomic<int> concurrent = 0;
  std::atomic<int> maxConcurrent = 0;
  std::atomic<bool> secondRan = false, thirdRan = false;
  const auto tracked = [&](const std::function<void()> &body) {
    maxConcurrent = std::max(maxConcurrent.load(), ++concurrent);
    body();
    --concurrent;
    return true;
  };

  std::thread first([&] {
    runSerializedWrite(file, [&] {
      return tracked([&] {
        firstEntered.set_value();
        releaseFirst.get_future().wait();
      });
    });
  });
  firstEntered.get_future().wait();
  // Both queue behind the first.
  std::thread second(
      [&] { EXPECT_TRUE(runSerializedWrite(file, [&] { return tracked([&] { secondRan = true; }); })); });
  ASSERT_TRUE(waitForWritesInFlight(file, 2));
  std::thread third([&] { EXPECT_TRUE(runSerializedWrite(file, [&] { return tracked([&] { thirdRan = true; }); })); });
  ASSERT_TRUE(waitForWritesInFlight(file, 3));
  releaseFirst.set_value();
  first.join();
  second.join();
  third.join();

  EXPECT_TRUE(secondRan);
  EXPECT_TRUE(thirdRan);
  EXPECT_EQ(maxConcurrent, 1);
  // With nothing waiting, a write runs and its answer comes back.
  EXPECT_FALSE(runSerializedWrite(file, [] { return false; }));
}

}  // namespace
}  // namespace vornel::bridge
