/*
 * Tests the session's state between calls: photo ids, the active photo, the cached scene, the
 * cached LUTs and the poisoned flag. Some tests work on a bare Engine, others go through the
 * exported calls and compare the JSON answer. Work passed to with_engine shows how exceptions
 * become answers and which of them make the session unusable, and how many threads parallel work
 * may take.
 */
#include <gtest/gtest.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "ffi/session.h"
#include "ffi_call_support.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using test::make_session;
using test::Session;
using test::take;

// Closes through the exported call rather than Engine::close_photo, so the answer text and the
// poisoned check are covered too. The id is pasted into the JSON unescaped and must hold no quotes
// or backslashes.
std::string close(VornelSession *session, const char *photo_id) {
  const std::string request = std::string(R"({"photoId":")") + photo_id + "\"}";
  return take(vornel_session_close_photo(session, request.c_str()));
}

// A raw literal, so \n reaches the JSON reader as an escape and becomes a line break there. Size 2
// needs 2 x 2 x 2 = 8 rows.
constexpr const char *cube_2 = R"({"text":"LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1"})";

// The next number does not depend on which photos are still open: closing ffi-1 after two ids were
// taken still gives ffi-3.
TEST(Session, PhotoIdsCountUpAndAreNeverReused) {
  Engine engine;
  EXPECT_EQ(engine.take_photo_id(), "ffi-1");
  EXPECT_EQ(engine.take_photo_id(), "ffi-2");
  engine.close_photo("ffi-1");
  EXPECT_EQ(engine.take_photo_id(), "ffi-3");
}

// Closing is idempotent, so a caller may close twice or close an id that was never opened.
TEST(Session, ClosingAnUnknownOrClosedPhotoAnswersOk) {
  auto session = make_session();
  session->engine.photos.emplace("ffi-1", PhotoRecord{});
  EXPECT_EQ(close(session.get(), "ffi-1"), R"({"ok":{}})");
  EXPECT_TRUE(session->engine.photos.empty());
  EXPECT_EQ(close(session.get(), "ffi-1"), R"({"ok":{}})");
  EXPECT_EQ(close(session.get(), "ffi-9"), R"({"ok":{}})");
}

// Sets every activation member to a non-default value first, so a member that close forgets to
// reset shows up.
TEST(Session, ClosingTheActivePhotoClearsItsActivationAndScene) {
  auto session = make_session();
  Engine &engine = session->engine;
  engine.active_photo = "ffi-2";
  engine.active_preview = true;
  engine.active_lens = true;
  engine.active_distortion = 0x3ff0000000000000;
  engine.active_wb = RawWbKey{520000, 1000};
  // The scene itself is null because closing goes by the photo id in the key.
  engine.scene_cache = SceneCacheEntry{{"ffi-2", RawWbKey{520000, 1000}, true, 0}, nullptr};

  // Another photo leaves both alone.
  EXPECT_EQ(close(session.get(), "ffi-1"), R"({"ok":{}})");
  EXPECT_EQ(engine.active_photo, "ffi-2");
  EXPECT_TRUE(engine.scene_cache.has_value());

  EXPECT_EQ(close(session.get(), "ffi-2"), R"({"ok":{}})");
  EXPECT_FALSE(engine.active_photo);
  EXPECT_FALSE(engine.active_preview);
  EXPECT_FALSE(engine.active_lens);
  EXPECT_EQ(engine.active_distortion, 0u);
  EXPECT_FALSE(engine.active_wb);
  EXPECT_FALSE(engine.scene_cache);
}

// The cache is matched by its own photo, not by the active one: closing ffi-2 drops its scene
// while ffi-1 stays active.
TEST(Session, ClosingAPhotoWhoseSceneIsCachedEmptiesTheCache) {
  Engine engine;
  engine.active_photo = "ffi-1";
  engine.scene_cache = SceneCacheEntry{{"ffi-2", std::nullopt, false, 0}, nullptr};
  engine.close_photo("ffi-2");
  EXPECT_FALSE(engine.scene_cache);
  EXPECT_EQ(engine.active_photo, "ffi-1");
}

TEST(Session, CachedLutsKeepEveryEntryAndRefusalsUseNoId) {
  auto session = make_session();
  EXPECT_EQ(take(vornel_session_cache_lut(session.get(), cube_2)), R"({"ok":{"lutId":"lut-1"}})");
  EXPECT_EQ(take(vornel_session_cache_lut(session.get(), R"({"text":""})")),
            R"x({"err":"invalid or unsupported .cube LUT (need LUT_3D_SIZE 2..64)"})x");
  // The refused text in between used up no number, so this is lut-2 and not lut-3.
  EXPECT_EQ(take(vornel_session_cache_lut(session.get(), cube_2)), R"({"ok":{"lutId":"lut-2"}})");
  const auto &cache = session->engine.lut_cache;
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.at("lut-1").size, 2u);
  // 8 table rows at four values each make 32, though the text gives three per row.
  EXPECT_EQ(cache.at("lut-2").data.size(), 32u);
}

TEST(Session, ABrokenInvariantPoisonsTheSessionForGood) {
  auto session = make_session();
  // The test's way in: a call whose work breaks an engine invariant.
  EXPECT_EQ(with_engine(*session, [](Engine &) -> std::string { throw std::logic_error("scene lost"); }),
            R"({"err":"internal engine fault: scene lost"})");
  EXPECT_TRUE(session->poisoned);

  EXPECT_EQ(close(session.get(), "ffi-1"), R"({"err":"engine lock poisoned"})");
  EXPECT_EQ(take(vornel_session_cache_lut(session.get(), cube_2)), R"({"err":"engine lock poisoned"})");
  // The poisoned call was turned away before it did any work.
  EXPECT_TRUE(session->engine.lut_cache.empty());
  // A bad request still reports its own fault before the lock is looked at.
  EXPECT_EQ(take(vornel_session_close_photo(session.get(), "{}")),
            R"({"err":"missing field `photoId` at line 1 column 2"})");
  EXPECT_EQ(take(vornel_session_close_photo(session.get(), nullptr)), R"({"err":"null pointer"})");
  // Freeing still releases everything (the deleter runs under the sanitizers).
}

// std::length_error derives from std::logic_error, which poisons the session above, so with_engine
// must tell it apart first. Neither failure may set the flag, and the next call works as usual.
TEST(Session, RunningOutOfMemoryIsAnOrdinaryFailure) {
  auto session = make_session();
  EXPECT_EQ(with_engine(*session, [](Engine &) -> std::string { throw std::bad_alloc(); }),
            R"({"err":"out of memory"})");
  EXPECT_EQ(with_engine(*session, [](Engine &) -> std::string { throw std::length_error("vector"); }),
            R"({"err":"out of memory"})");
  EXPECT_FALSE(session->poisoned);
  EXPECT_EQ(close(session.get(), "ffi-1"), R"({"ok":{}})");
}

// The interface thread must find a processor free while a call keeps every
// engine thread busy.
TEST(Session, ACallsParallelWorkLeavesAProcessorFree) {
  auto session = make_session();
  int arena_threads = 0;
  std::atomic<int> busy{0}, most_busy{0};
  with_engine(*session, [&](Engine &) -> std::string {
    arena_threads = tbb::this_task_arena::max_concurrency();
    tbb::parallel_for(0, 256, [&](int) {
      const int now = ++busy;
      int most = most_busy.load();
      // Raises the peak without a lock. A failed exchange reloads most: if this thread has 5 and
      // another has just stored 6, most becomes 6 and the loop ends.
      while (now > most && !most_busy.compare_exchange_weak(most, now)) {
      }
      // Holds the slot for a moment so that the tasks overlap and the peak means something.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --busy;
    });
    return "";
  });
  EXPECT_EQ(arena_threads, gpu::engine_threads());
  EXPECT_LE(most_busy.load(), gpu::engine_threads());
  // With one or two processors there may be none to spare, so the strict comparison is left out.
  if (tbb::info::default_concurrency() > 2) {
    EXPECT_LT(arena_threads, tbb::info::default_concurrency());
  }
}

TEST(Session, NoExceptionLeavesAnExport) {
  EXPECT_EQ(take(answer([]() -> std::string { throw std::runtime_error("boom"); })),
            R"({"err":"internal engine fault: boom"})");
  // A thrown int carries no message, so the answer has only the general text.
  EXPECT_EQ(take(answer([]() -> std::string { throw 42; })), R"({"err":"internal engine fault"})");
}

TEST(Session, FailedCreationWritesOneLineToStandardError) {
  ::testing::internal::CaptureStderr();
  report_create_failure("no compatible GPU adapter found");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[vornel-ffi] session_create failed: no compatible GPU adapter found\n");
}

}  // namespace
}  // namespace vornel::ffi
