#include "library/thumbnail_loader.h"

#include "qt_event_loop.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

// Decodes every file to a grey image whose width is its maximum pixel size;
// decodes of "/held…" files wait until the test lets them go.
class HeldDecoder {
 public:
  ThumbnailProvider::Decoder decoder() {
    return [this](const QString &path, int maxPixel) {
      if (path.startsWith(u"/held")) gate_.acquire();
      QImage image(maxPixel, 1, QImage::Format_RGB32);
      image.fill(Qt::gray);
      return image;
    };
  }
  void letGo(int decodes) { gate_.release(decodes); }
  // Takes back what letGo gave beyond the decodes that waited.
  void close() { gate_.tryAcquire(gate_.available()); }

 private:
  QSemaphore gate_;
};

struct Arrival {
  QString photoId;
  int width;
  bool operator==(const Arrival &) const = default;
};

class ThumbnailLoaderTest : public ::testing::Test {
 protected:
  ThumbnailLoaderTest() {
    test::ensureCoreApplication();
    QObject::connect(&loader, &ThumbnailLoader::loaded, [this](const QString &id, const QImage &image) {
      arrivals.append({id, image.width()});
    });
  }
  ~ThumbnailLoaderTest() override {
    held.letGo(100);
    provider.waitForDone();
  }

  HeldDecoder held;
  ThumbnailProvider provider{ThumbnailProvider::Limits{.threads = 2}, held.decoder()};
  ThumbnailLoader loader{provider};
  QList<Arrival> arrivals;
};

TEST_F(ThumbnailLoaderTest, ACachedThumbnailComesAtOnceAndAnotherArrivesLater) {
  const QUrl file = QUrl::fromLocalFile("/photos/a.jpg");
  EXPECT_FALSE(loader.load("a", file, 40));
  EXPECT_TRUE(loader.isLoading("a"));
  ASSERT_TRUE(test::runEventLoopUntil([&] { return !arrivals.isEmpty(); }, 30000));
  EXPECT_EQ(arrivals, (QList<Arrival>{{"a", 40}}));
  EXPECT_FALSE(loader.isLoading("a"));

  const std::optional<QImage> again = loader.load("a", file, 40);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->width(), 40);
  EXPECT_FALSE(loader.isLoading("a"));
}

// A photo let go, or loaded again at another size, gets nothing of the load
// it replaced; the other photos' loads go on.
TEST_F(ThumbnailLoaderTest, ALoadLetGoOrReplacedBringsNothingLater) {
  EXPECT_FALSE(loader.load("gone", QUrl::fromLocalFile("/held-gone.jpg"), 10));
  EXPECT_FALSE(loader.load("kept", QUrl::fromLocalFile("/held-kept.jpg"), 20));
  EXPECT_FALSE(loader.load("resized", QUrl::fromLocalFile("/held-resized.jpg"), 30));
  loader.cancel("gone");
  EXPECT_FALSE(loader.load("resized", QUrl::fromLocalFile("/held-resized.jpg"), 31));
  EXPECT_EQ(loader.loading().size(), 2);
  held.letGo(100);
  ASSERT_TRUE(test::runEventLoopUntil([&] { return loader.loading().isEmpty(); }, 30000));
  test::runEventLoopFor(50);
  EXPECT_EQ(arrivals.size(), 2);
  EXPECT_TRUE(arrivals.contains(Arrival{"kept", 20}));
  EXPECT_TRUE(arrivals.contains(Arrival{"resized", 31}));

  arrivals.clear();
  // Otherwise the spare permits let the next decode finish before load()
  // looks, and it is handed over at once.
  provider.waitForDone();
  held.close();
  EXPECT_FALSE(loader.load("late", QUrl::fromLocalFile("/held-late.jpg"), 10));
  loader.cancelAll();
  held.letGo(1);
  provider.waitForDone();
  test::runEventLoopFor(50);
  EXPECT_TRUE(arrivals.isEmpty());
}

}  // namespace
}  // namespace vornel::library
