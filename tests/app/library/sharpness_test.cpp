/*
 * Checks the focus score of a photo and the store that gathers such scores in the background. The
 * scorer is held against a plain reference calculation and against values worked out by hand. The
 * store tests put a function of their own in place of the scorer, often held by a semaphore, to
 * decide when a score arrives. Results reach the store through the event loop, so these tests run
 * the loop until the expected number of scores or signals is there.
 */
#include "library/sharpness_scorer.h"
#include "library/sharpness_store.h"

#include "thumbnail_fixtures.h"
#include "qt_event_loop.h"

#include <QMutex>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace vornel::library {
namespace {

QImage greyImage(int width, int height, const std::function<int(int x, int y)> &value) {
  QImage image(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.scanLine(y)[x] = static_cast<uchar>(value(x, y));
  return image;
}

// The variance of the 4-neighbour Laplacian, written plainly.
double referenceScore(const QImage &grey) {
  double n = 0, sum = 0, squares = 0;
  const auto p = [&](int x, int y) { return double(grey.constScanLine(y)[x]); };
  // The outermost pixels lack a neighbour and are left out, so the image must be at least 3 by 3
  // to give a number.
  for (int y = 1; y < grey.height() - 1; ++y)
    for (int x = 1; x < grey.width() - 1; ++x) {
      const double l = p(x - 1, y) + p(x + 1, y) + p(x, y - 1) + p(x, y + 1) - 4 * p(x, y);
      n += 1;
      sum += l;
      squares += l * l;
    }
  // The mean of the squares less the square of the mean.
  return squares / n - (sum / n) * (sum / n);
}

TEST(SharpnessScorer, ScoresTheLaplacianVarianceOfTheWorkingImage) {
  struct Case {
    const char *name;
    QImage image;
    double score;
  };
  // In "columns" an inner black pixel gives 255 + 255 = 510 and a white one 255 + 255 - 4 * 255 =
  // -510. The six inner columns are half of each, so the mean is 0 and the variance 510 * 510 =
  // 260100. Images two pixels wide or high have no inner pixel, and 3 by 3 has a single one, which
  // cannot vary.
  const Case cases[] = {
      {"columns", greyImage(8, 8, [](int x, int) { return x % 2 ? 255 : 0; }), 260100},
      {"uniform", greyImage(50, 40, [](int, int) { return 117; }), 0},
      {"two wide", greyImage(2, 30, [](int x, int y) { return (x + y) % 2 * 255; }), 0},
      {"two high", greyImage(30, 2, [](int x, int y) { return (x + y) % 2 * 255; }), 0},
      {"three by three", greyImage(3, 3, [](int x, int y) { return (x * 7 + y * 31) % 256; }), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(SharpnessScorer::focusScore(c.image), c.score);
  }
}

TEST(SharpnessScorer, GreyImagesUpToTheWorkingEdgeAreMeasuredAsTheyAre) {
  // The fixed seed gives the same noise in every run.
  std::mt19937 random(7);
  const QImage noise = greyImage(256, 171, [&](int, int) { return int(random() % 256); });
  EXPECT_NEAR(SharpnessScorer::focusScore(noise), referenceScore(noise), 1e-6);
}

TEST(SharpnessScorer, LongThinImagesAreMeasuredAtLeastThreeHigh) {
  const QImage strip = greyImage(1000, 10, [](int x, int y) { return (x / 3 + y) % 2 * 200; });
  // Scaled to 256 wide, the strip would be 10 * 256 / 1000 = 2.56 high. Two rows have no inner row
  // to measure, so three are expected.
  const QImage working =
      strip.scaled(256, 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_Grayscale8);
  // Without this the comparison below could pass with both scores at zero.
  EXPECT_GT(referenceScore(working), 0);
  EXPECT_NEAR(SharpnessScorer::focusScore(strip), referenceScore(working), 1e-6);
}

TEST(SharpnessScorer, FilesScoreTheirThumbnailOrNothing) {
  QTemporaryDir dir;
  const QString sharp = test::writeFixture(dir, "halves.jpg", test::halvesJpeg(900, 600));
  const auto score = SharpnessScorer::focusScore(sharp);
  ASSERT_TRUE(score);
  EXPECT_GT(*score, 0);
  // An unreadable file gives no score here, which is not the same as 0; the store is what turns it
  // into 0.
  EXPECT_FALSE(SharpnessScorer::focusScore(dir.filePath("missing.jpg")));
  EXPECT_FALSE(SharpnessScorer::focusScore(test::writeFixture(dir, "junk.png", test::Bytes(100, 1))));
}

// The files are not created, which is enough where the test brings its own scorer. Scores are
// looked up by the id.
QList<LibraryPhoto> photos(int count, const QString &prefix = QStringLiteral("/photos/p")) {
  QList<LibraryPhoto> made;
  for (int i = 0; i < count; ++i) {
    const QString path = prefix + QString::number(i) + ".jpg";
    LibraryPhoto photo;
    photo.id = path;
    photo.url = QUrl::fromLocalFile(path);
    made.append(photo);
  }
  return made;
}

class SharpnessStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureCoreApplication(); }
};

TEST_F(SharpnessStoreTest, PublishesInBatchesOfThirtyTwo) {
  SharpnessStore store([](const QString &) { return 20.0; });
  QList<qsizetype> published;
  QObject::connect(&store, &SharpnessStore::scoresChanged, [&] { published.append(store.scores().size()); });
  store.ensureScored(photos(70));
  ASSERT_TRUE(test::runEventLoopUntil([&] { return store.scores().size() == 70; }, 30000));
  // 70 photos make batches of 32, 32 and 6. The slot reads the size when signalled, so each batch
  // must be in place before its signal.
  EXPECT_EQ(published, (QList<qsizetype>{32, 64, 70}));
}

TEST_F(SharpnessStoreTest, ClaimedPhotosAreNeverScoredAgainAlsoWhileScoring) {
  QSemaphore gate;
  std::atomic<int> scored = 0;
  SharpnessStore store([&](const QString &) {
    // The gate starts closed, so the second ensureScored call comes while none of the five has a
    // score yet.
    gate.acquire();
    ++scored;
    return 1.0;
  });
  store.ensureScored(photos(5));
  store.ensureScored(photos(5));
  gate.release(5);
  ASSERT_TRUE(test::runEventLoopUntil([&] { return store.scores().size() == 5; }, 30000));
  store.ensureScored(photos(5));
  test::runEventLoopFor(50);
  EXPECT_EQ(scored, 5);
}

// The photo's file was put back as it was while its first score was taken:
// that score, arriving last, is not the one kept.
TEST_F(SharpnessStoreTest, APhotoScoredAgainKeepsItsNewScore) {
  QSemaphore entered, gate;
  std::atomic<int> calls = 0;
  SharpnessStore store([&](const QString &) {
    // The first call alone takes the slow way and ends in 3.0; later ones answer 20.0 at once. The
    // counter is atomic because calls may come from different threads.
    if (calls++ > 0) return 20.0;
    entered.release();
    gate.acquire();
    return 3.0;
  });
  int published = 0;
  QObject::connect(&store, &SharpnessStore::scoresChanged, [&] { ++published; });
  const QList<LibraryPhoto> photo = photos(1);
  store.ensureScored(photo);
  // The old scoring must be running before the new one is asked for, or the two could change
  // places.
  entered.acquire();
  store.scoreAgain(photo.first());
  ASSERT_TRUE(test::runEventLoopUntil([&] { return published == 1; }, 30000));
  EXPECT_EQ(store.scores().value(photo.first().id), 20.0);
  gate.release();
  ASSERT_TRUE(test::runEventLoopUntil([&] { return published == 2; }, 30000));
  // The late result still brings a signal, but its 3.0 does not replace the 20.0.
  EXPECT_EQ(store.scores().value(photo.first().id), 20.0);
  EXPECT_EQ(calls, 2);
}

TEST_F(SharpnessStoreTest, SoftMeansAScoreBelowEight) {
  SharpnessStore store([](const QString &path) -> std::optional<double> {
    if (path.endsWith(u"p0.jpg")) return 8.0;
    if (path.endsWith(u"p1.jpg")) return 7.99;
    return std::nullopt;  // gives no image
  });
  store.ensureScored(photos(3));
  ASSERT_TRUE(test::runEventLoopUntil([&] { return store.scores().size() == 3; }, 30000));
  EXPECT_FALSE(store.isSoft("/photos/p0.jpg"));
  EXPECT_TRUE(store.isSoft("/photos/p1.jpg"));
  EXPECT_TRUE(store.isSoft("/photos/p2.jpg"));
  // The fallback of -1 tells a stored 0 from a photo that has no score.
  EXPECT_EQ(store.scores().value("/photos/p2.jpg", -1), 0);
  // A photo without a score is not called soft, unlike one that was scored 0.
  EXPECT_FALSE(store.isSoft("/photos/never-seen.jpg"));
}

TEST_F(SharpnessStoreTest, AMissingFileScoresZeroWithTheRealScorer) {
  SharpnessStore store;
  store.ensureScored(photos(1, QStringLiteral("/nonexistent/vornel/")));
  ASSERT_TRUE(test::runEventLoopUntil([&] { return store.scores().size() == 1; }, 30000));
  EXPECT_TRUE(store.isSoft(photos(1, QStringLiteral("/nonexistent/vornel/")).front().id));
}

}  // namespace
}  // namespace vornel::library
