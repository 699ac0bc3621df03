/*
 * Checks that quitting waits for running photo reads, but no longer than a given bound. Each test
 * holds a read with two semaphores: `started` tells that the read is running and `release` lets it
 * end. The wait is tried once while the read is held, when it must give up, and once after its
 * release, when it must succeed.
 */
#include "library/photo_reads_at_quit.h"
#include "library/sharpness_store.h"
#include "library/thumbnail_provider.h"
#include "qt_event_loop.h"

#include "kit/fan_out_pool.h"
#include "kit/file_reading_pool.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace vornel::library {
namespace {

using namespace std::chrono_literals;

// A read that ends only when the test lets it, as one from a hung network
// mount would not.
TEST(PhotoReadsAtQuit, AReadThatDoesNotEndIsLeftBehindAndOneThatEndsIsWaitedFor) {
  for (QThreadPool *pool : {kit::fileReadingPool(), kit::fanOutPool()}) {
    QSemaphore started, release;
    pool->start([&] {
      started.release();
      release.acquire();
    });
    started.acquire();
    EXPECT_FALSE(photoReadsEndWithin(10ms));
    release.release();
    // The job uses the two semaphores of this turn of the loop, so it has to be over before they
    // go.
    EXPECT_TRUE(photoReadsEndWithin(60s));
  }
}

TEST(PhotoReadsAtQuit, AThumbnailDrainDropsWhatWaitsAndBoundsTheWaitForWhatRuns) {
  QSemaphore started, release;
  ThumbnailProvider::Limits limits;
  // With a single thread, /b.jpg can only wait while /a.jpg is held.
  limits.threads = 1;
  ThumbnailProvider provider(limits, [&](const QString &, int) {
    started.release();
    release.acquire();
    return QImage(1, 1, QImage::Format_RGB32);
  });
  QFuture<QImage> running = provider.thumbnail(QUrl::fromLocalFile(QStringLiteral("/a.jpg")), 8);
  started.acquire();
  QFuture<QImage> queued = provider.thumbnail(QUrl::fromLocalFile(QStringLiteral("/b.jpg")), 8);

  EXPECT_FALSE(provider.dropPendingAndWait(10));
  EXPECT_TRUE(queued.isFinished());
  // A dropped request finishes without a result, so a caller must look at the count before taking
  // the image.
  EXPECT_EQ(queued.resultCount(), 0);
  release.release();
  EXPECT_TRUE(provider.dropPendingAndWait());
  // The read that was already running is not dropped and still delivers.
  EXPECT_EQ(running.resultCount(), 1);
}

// Focus scores are read from the photos too; a store that goes while one
// is scored hears nothing of it.
TEST(PhotoReadsAtQuit, FocusScoringIsWaitedForWithinTheBoundAndAnswersNoStoreThatWent) {
  test::ensureCoreApplication();
  QSemaphore started, release;
  auto store = std::make_unique<SharpnessStore>([&](const QString &) {
    started.release();
    release.acquire();
    return 1.0;
  });
  LibraryPhoto photo;
  photo.id = QStringLiteral("/photos/a.jpg");
  photo.url = QUrl::fromLocalFile(photo.id);
  store->ensureScored({photo});
  started.acquire();
  EXPECT_FALSE(photoReadsEndWithin(10ms));
  store.reset();
  release.release();
  EXPECT_TRUE(photoReadsEndWithin(60s));
  // Delivers whatever the finished job posted to this thread; an answer that still reached for the
  // destroyed store would show here.
  QCoreApplication::sendPostedEvents();
}

}  // namespace
}  // namespace vornel::library
