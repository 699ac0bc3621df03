/*
 * Exercises ThumbnailProvider's cache, queue and cancellation, and the bounds of ThumbnailCache.
 * Most provider tests replace the real decoder with a scripted one that records paths and can
 * block on "/hold". HeldProvider uses this to occupy the only thread while a test queues, cancels
 * or repeats requests; runAll then opens the gate and reports the order in which the rest were
 * decoded. The tests that need real pixels write photo files and use the built-in decoder.
 */
#include "library/thumbnail_provider.h"

#include "thumbnail_fixtures.h"
#include "support/synthetic_dng.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using Limits = ThumbnailProvider::Limits;

QUrl fileUrl(const QString &path) { return QUrl::fromLocalFile(path); }

// A decoder that records what it decodes and, for the path "/hold", waits
// until the test lets it go, so that later requests queue up behind it.
class ScriptedDecoder {
 public:
  // The returned function keeps a pointer to this object, so the script must outlive the provider
  // using it. The tests declare the script first for that reason.
  ThumbnailProvider::Decoder decoder() {
    return [this](const QString &path, int maxPixel) {
      {
        // Decodes run on pool threads while the test reads the list, hence the mutex. The inner
        // scope releases it before the wait on "/hold"; otherwise decoded() would block for as
        // long as the decode is held.
        const QMutexLocker lock(&mutex_);
        decoded_.append(path);
      }
      if (path == u"/hold") {
        // Two semaphores form a handshake: entered_ tells the test that the decode has begun, and
        // release_ lets it continue. Permits are counted, so a letGo that comes before the wait is
        // not lost, and each one frees a single "/hold" decode.
        entered_.release();
        release_.acquire();
      }
      if (path.startsWith(u"/fail")) return QImage();
      QImage image(std::max(1, maxPixel), std::max(1, maxPixel) / 2 + 1, QImage::Format_RGB32);
      image.fill(Qt::gray);
      return image;
    };
  }
  void waitUntilHeld() { entered_.acquire(); }
  void letGo() { release_.release(); }
  QStringList decoded() {
    const QMutexLocker lock(&mutex_);
    return decoded_;
  }

 private:
  QMutex mutex_;
  QStringList decoded_;
  QSemaphore entered_;
  QSemaphore release_;
};

// A provider with one thread whose only thread is held by a first decode.
struct HeldProvider {
  // The declaration order matters: the decoder passed to the provider points into script, so
  // script is built before the provider and destroyed after it.
  ScriptedDecoder script;
  ThumbnailProvider provider{Limits{.threads = 1}, script.decoder()};
  QFuture<QImage> held;

  HeldProvider() {
    held = provider.thumbnail(QUrl::fromLocalFile("/hold"), 10);
    // Without this wait, "/hold" might still be in the queue when a test adds its requests, and
    // the decode order would depend on timing.
    script.waitUntilHeld();
  }
  QStringList runAll() {
    script.letGo();
    provider.waitForDone();
    QStringList decoded = script.decoded();
    // The first entry is "/hold" itself, recorded by the constructor's request before anything
    // else could run on the single thread.
    decoded.removeFirst();
    return decoded;
  }
};

TEST(ThumbnailProvider, KeysAreThePathAndTheSizeAsPassed) {
  QTemporaryDir dir;
  // Orientation 6 makes the upright photo 400 × 600, so at 256 the width is 400 × 256 / 600,
  // rounded to 171, and at 320 it is 213.
  const QUrl url = fileUrl(test::writeFixture(dir, "a.jpg", test::halvesJpeg(600, 400, 6)));
  ThumbnailProvider provider(Limits{});
  struct Case {
    int maxPixel;
    QSize size;
  };
  for (const Case c : {Case{256, {171, 256}}, Case{320, {213, 320}}, Case{0, {1, 1}}}) {
    SCOPED_TRACE(c.maxPixel);
    QFuture<QImage> future = provider.thumbnail(url, c.maxPixel);
    future.waitForFinished();
    EXPECT_EQ(future.result().size(), c.size);
    ASSERT_TRUE(provider.cached(url, c.maxPixel));
  }
  // A request for 0 yields a one-pixel image, yet its key keeps the 0 as passed. The three
  // requested sizes therefore leave three separate entries.
  EXPECT_EQ(ThumbnailProvider::cacheKey(url, 0), url.path() + "#0");
  EXPECT_EQ(provider.cache().count(), 3);
}

TEST(ThumbnailProvider, AFailedDecodeLeavesNoEntryAndIsTriedAgain) {
  ScriptedDecoder script;
  ThumbnailProvider provider(Limits{}, script.decoder());
  for (int attempt = 0; attempt < 2; ++attempt) {
    QFuture<QImage> future = provider.thumbnail(fileUrl("/fail.jpg"), 100);
    // Waiting inside the loop ends the first request before the second begins, so the second
    // cannot simply join it and must decode again.
    future.waitForFinished();
    EXPECT_TRUE(future.result().isNull());
  }
  EXPECT_EQ(script.decoded().size(), 2);
  EXPECT_EQ(provider.cache().count(), 0);
}

TEST(ThumbnailProvider, AHitNeverEntersThePool) {
  ScriptedDecoder script;
  ThumbnailProvider provider(Limits{}, script.decoder());
  provider.thumbnail(fileUrl("/a.jpg"), 100).waitForFinished();
  QFuture<QImage> hit = provider.thumbnail(fileUrl("/a.jpg"), 100);
  // Checked without waiting: a hit hands back a future that is already finished.
  EXPECT_TRUE(hit.isFinished());
  EXPECT_FALSE(hit.result().isNull());
  EXPECT_EQ(script.decoded().size(), 1);
}

TEST(ThumbnailProvider, ACancelledMissIsDroppedBeforeItsDecode) {
  HeldProvider held;
  QFuture<QImage> cancelled = held.provider.thumbnail(fileUrl("/b.jpg"), 100);
  // The request is still queued behind the held decode, so cancelling it now means its path is not
  // recorded at all.
  cancelled.cancel();
  EXPECT_TRUE(held.runAll().isEmpty());
  EXPECT_FALSE(held.provider.cached(fileUrl("/b.jpg"), 100));
  EXPECT_TRUE(cancelled.isCanceled());
}

TEST(ThumbnailProvider, ADecodeThatHasStartedCompletesAndIsCachedWhenCancelled) {
  HeldProvider held;
  // This decode is already inside the decoder. Cancelling drops the caller's interest, but the
  // finished picture still goes into the cache for later requests.
  held.held.cancel();
  held.runAll();
  EXPECT_TRUE(held.provider.cached(fileUrl("/hold"), 10));
}

TEST(ThumbnailProvider, IdenticalRequestsShareOneDecode) {
  HeldProvider held;
  QFuture<QImage> first = held.provider.thumbnail(fileUrl("/c.jpg"), 100);
  QFuture<QImage> second = held.provider.thumbnail(fileUrl("/c.jpg"), 100);
  // One of two callers giving up leaves the other its thumbnail.
  first.cancel();
  // One recorded path shows that the two requests were merged, and that the first caller's cancel
  // did not take the shared decode away from the second.
  EXPECT_EQ(held.runAll(), QStringList{"/c.jpg"});
  second.waitForFinished();
  EXPECT_FALSE(second.result().isNull());
}

TEST(ThumbnailProvider, TheOpeningPreviewGoesFirstThenVisibleThenPrefetchNewestFirst) {
  HeldProvider held;
  held.provider.prefetch({fileUrl("/p1"), fileUrl("/p2")}, 100);
  held.provider.thumbnail(fileUrl("/v1"), 100, ThumbnailPriority::visible);
  held.provider.thumbnail(fileUrl("/v2"), 100, ThumbnailPriority::visible);
  held.provider.thumbnail(fileUrl("/open"), 1600, ThumbnailPriority::opening);
  // Asked again by a visible cell, a prefetched file moves up.
  held.provider.thumbnail(fileUrl("/p1"), 100, ThumbnailPriority::visible);
  // Within the visible group the latest request goes first. "/p1" was asked for last and so leads
  // "/v2" and "/v1", and it is decoded once although requested twice. "/p2" stays at prefetch
  // priority and comes last.
  EXPECT_EQ(held.runAll(), (QStringList{"/open", "/p1", "/v2", "/v1", "/p2"}));
}

// Each prefetch call counts as one screen. The third call pushes out both files of the first, and
// the two screens left run newest first.
TEST(ThumbnailProvider, OnlyTheLatestTwoScreensOfPrefetchAreKept) {
  HeldProvider held;
  held.provider.prefetch({fileUrl("/s1a"), fileUrl("/s1b")}, 100);
  held.provider.prefetch({fileUrl("/s2")}, 100);
  held.provider.prefetch({fileUrl("/s3")}, 100);
  EXPECT_EQ(held.runAll(), (QStringList{"/s3", "/s2"}));
}

TEST(ThumbnailProvider, RawFilesWithoutAPreviewAskTheEngine) {
  QTemporaryDir dir;
  test::SyntheticDngOptions options;
  options.orientation = 6;
  const QUrl dng = fileUrl(test::writeFixture(dir, "a.dng", test::make_synthetic_dng(options).bytes));
  const QUrl bare = fileUrl(test::writeFixture(dir, "bare.arw", test::Bytes(2048, 0x33)));
  ThumbnailProvider provider(Limits{});
  QStringList asked;
  provider.setRawThumbnailCall([&](const QString &path, qint64) {
    asked.append(path);
    // The engine's reply is an error that is ready at once, so the second request ends with a null
    // image instead of waiting.
    return QtFuture::makeReadyFuture(
        bridge::EngineResult<bridge::ThumbnailResult>(bridge::EngineError::engine("no thumbnail")));
  });
  QFuture<QImage> preview = provider.thumbnail(dng, 320);
  preview.waitForFinished();
  // The embedded preview is smaller than the 320 asked for. It is returned at its own size, and
  // its smallness is no reason to ask the engine.
  EXPECT_EQ(preview.result().size(), QSize(24, 32));
  EXPECT_TRUE(asked.isEmpty());

  QFuture<QImage> failed = provider.thumbnail(bare, 320);
  failed.waitForFinished();
  EXPECT_TRUE(failed.result().isNull());
  EXPECT_EQ(asked, QStringList{bare.toLocalFile()});
}

// The shared provider's decodes read through Qt's image plugins; a decode
// still running when the process tears those down crashes it on the way out.
TEST(ThumbnailProvider, TheSharedProviderStopsDecodingWhenTheApplicationGoes) {
  // A process can hold only one application object, and this test has to destroy the one it uses.
  if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process whose application object it can end";
  int argc = 1;
  char name[] = "thumbnail-provider-test";
  char *argv[] = {name, nullptr};
  auto application = std::make_unique<QCoreApplication>(argc, argv);
  QTemporaryDir dir;
  const QUrl photo = fileUrl(test::writeFixture(dir, "big.jpg", test::halvesJpeg(1600, 1200)));
  std::vector<QFuture<QImage>> thumbnails;
  // Forty different sizes of one large photo make forty separate cache keys, so the requests
  // cannot share a decode and work is likely to be pending when the application ends.
  for (int size = 100; size < 140; ++size) thumbnails.push_back(ThumbnailProvider::shared().thumbnail(photo, size));

  application.reset();
  // Asks only that each future has finished, not that it carries a picture.
  for (const QFuture<QImage> &thumbnail : thumbnails) EXPECT_TRUE(thumbnail.isFinished());
}

// A file put back as it was under its thumbnails: none of what was read of
// it before stays, while other files keep theirs.
TEST(ThumbnailProvider, AForgottenFileIsDecodedAnewEvenWhileAnOldDecodeRuns) {
  HeldProvider held;
  // "/a.jpg2" begins with the whole of "/a.jpg", so forgetting by a bare path prefix would wrongly
  // drop it too.
  for (const char *path : {"/a.jpg", "/a.jpg2"})
    for (const int size : {100, 200}) held.provider.thumbnail(fileUrl(path), size);
  held.script.letGo();
  held.provider.waitForDone();
  // Size 20 is used because "/hold" at 10 is cached by now; a hit would not enter the decoder, and
  // waitUntilHeld would wait forever.
  held.held = held.provider.thumbnail(fileUrl("/hold"), 20);
  held.script.waitUntilHeld();

  held.provider.forgetFile(fileUrl("/a.jpg"));
  held.provider.forgetFile(fileUrl("/hold"));
  EXPECT_FALSE(held.provider.cached(fileUrl("/a.jpg"), 100));
  EXPECT_FALSE(held.provider.cached(fileUrl("/a.jpg"), 200));
  EXPECT_TRUE(held.provider.cached(fileUrl("/a.jpg2"), 100));
  // The decode under way read the file before: a new request does not join it.
  QFuture<QImage> anew = held.provider.thumbnail(fileUrl("/hold"), 20);
  // One permit is for the old decode and one for the new request, which runs after it on the
  // single thread.
  held.script.letGo();
  held.script.letGo();
  held.provider.waitForDone();
  // Three decodes: the constructor's at size 10, the forgotten one at 20, and the fresh one at 20.
  EXPECT_EQ(held.script.decoded().count(QStringLiteral("/hold")), 3);
  EXPECT_FALSE(anew.result().isNull());
  EXPECT_TRUE(held.provider.cached(fileUrl("/hold"), 20));
}

TEST(ThumbnailCache, TheLeastRecentlyUsedEntryGoesBeyondEitherBound) {
  const auto image = [](int side) {
    QImage made(side, side, QImage::Format_RGB32);
    made.fill(Qt::black);
    return made;
  };
  // The byte bound is far out of reach here, so only the count of 3 can push an entry out.
  ThumbnailCache byCount(3, qint64{1} << 30);
  for (const char *key : {"a", "b", "c"}) byCount.insert(key, image(4));
  // A lookup counts as use. It makes "b" the oldest entry, so "b" goes when "d" arrives, although
  // "a" was inserted earlier.
  byCount.find("a");
  byCount.insert("d", image(4));
  EXPECT_TRUE(byCount.find("a"));
  EXPECT_FALSE(byCount.find("b"));
  EXPECT_EQ(byCount.count(), 3);

  // 10 × 10 × 4 bytes each: three fit in 1200 bytes, a fourth pushes one out.
  ThumbnailCache byBytes(512, 1200);
  for (const char *key : {"a", "b", "c"}) byBytes.insert(key, image(10));
  byBytes.find("a");
  byBytes.insert("d", image(10));
  EXPECT_TRUE(byBytes.find("a"));
  EXPECT_FALSE(byBytes.find("b"));
  EXPECT_EQ(byBytes.bytes(), 1200);
  // Replacing an entry counts its bytes once.
  byBytes.insert("a", image(10));
  // The old 400 bytes are taken off before the new 400 are added, so the total stays at the bound
  // and nothing is pushed out.
  EXPECT_EQ(byBytes.bytes(), 1200);
}

}  // namespace
}  // namespace vornel::library
