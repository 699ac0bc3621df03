#include "library/grid_cell_state.h"

#include "qt_event_loop.h"

#include <QMutex>
#include <QSemaphore>

#include <atomic>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

LibraryPhoto photoFile(const QString &name) {
  LibraryPhoto photo;
  photo.id = "/shoot/" + name;
  photo.url = QUrl::fromLocalFile(photo.id);
  photo.filename = name;
  photo.ext = name.section(u'.', -1).toLower();
  return photo;
}

QImage filled(QColor colour) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Decodes "/shoot/*" into a grey image, dark red when the name has "old";
// "/shoot/none.*" gives nothing, and "/shoot/late.*" waits until the test
// lets it go (`entered` counts the decodes that wait).
struct Provider {
  QSemaphore release;
  QSemaphore entered;
  ThumbnailProvider provider{ThumbnailProvider::Limits{.threads = 2}, [this](const QString &path, int) {
                               if (path.contains(u"late")) {
                                 entered.release();
                                 release.acquire();
                               }
                               if (path.contains(u"none")) return QImage();
                               return filled(path.contains(u"old") ? Qt::darkRed : Qt::gray);
                             }};
  ~Provider() {
    release.release(8);
    provider.waitForDone();
  }
};

class GridCellStateTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureCoreApplication(); }
  bool settle(const std::function<bool()> &condition) { return test::runEventLoopUntil(condition, 30000); }
};

TEST_F(GridCellStateTest, FormatAndSoftBadgesShowOnHoverOnly) {
  Provider files;
  GridCellState cell(files.provider);
  struct Case {
    const char *name;
    bool showFormatBadge;
    QString text;
  };
  for (const Case &c : {Case{"a.jpg", true, ""}, Case{"a.JPEG", true, ""}, Case{"a.jpe", true, ""},
                        Case{"a.dng", true, "RAW"}, Case{"a.dng", false, ""}, Case{"a.png", true, "PNG"}}) {
    SCOPED_TRACE(c.name);
    cell.prepareForReuse();
    cell.configure(photoFile(c.name), 160, false, c.showFormatBadge, std::nullopt, {}, false);
    EXPECT_EQ(cell.formatText(), c.text);
    EXPECT_FALSE(cell.formatBadgeVisible());
    cell.setHovering(true);
    EXPECT_EQ(cell.formatBadgeVisible(), !c.text.isEmpty());
  }
  cell.updateState(false, std::nullopt, {}, true);
  EXPECT_TRUE(cell.softBadgeVisible());
  cell.setHovering(false);
  EXPECT_FALSE(cell.softBadgeVisible());
}

TEST_F(GridCellStateTest, StarsFlagsAndTheRejectDim) {
  Provider files;
  GridCellState cell(files.provider);
  cell.configure(photoFile("a.jpg"), 160, false, true, filled(Qt::red), PhotoCullState(3, CullFlag::reject), false);
  EXPECT_EQ(cell.starCount(), 3);
  EXPECT_EQ(cell.flag(), CullFlag::reject);
  EXPECT_DOUBLE_EQ(cell.thumbOpacity(), 0.4);
  int stops = 0;
  QObject::connect(&cell, &GridCellState::fadeStopped, [&] { ++stops; });
  cell.updateState(false, filled(Qt::red), PhotoCullState(3, CullFlag::none), false);
  EXPECT_DOUBLE_EQ(cell.thumbOpacity(), 1.0);
  EXPECT_EQ(stops, 1);
}

TEST_F(GridCellStateTest, AFileThumbnailFadesInToTheRestingOpacity) {
  Provider files;
  GridCellState cell(files.provider);
  int fades = 0;
  QObject::connect(&cell, &GridCellState::fadeRequested, [&] { ++fades; });
  cell.configure(photoFile("a.jpg"), 160, false, true, std::nullopt, PhotoCullState(0, CullFlag::reject), false);
  EXPECT_TRUE(cell.placeholderVisible());
  ASSERT_TRUE(settle([&] { return fades == 1; }));
  EXPECT_FALSE(cell.placeholderVisible());
  EXPECT_DOUBLE_EQ(cell.thumbOpacity(), 0.0);
  EXPECT_DOUBLE_EQ(cell.restingOpacity(), 0.4);
  // The same photo again starts no load.
  cell.configure(photoFile("a.jpg"), 160, false, true, std::nullopt, PhotoCullState(0, CullFlag::reject), false);
  test::runEventLoopFor(50);
  EXPECT_EQ(fades, 1);

  GridCellState empty(files.provider);
  empty.configure(photoFile("none.jpg"), 160, false, true, std::nullopt, {}, false);
  test::runEventLoopFor(100);
  EXPECT_TRUE(empty.placeholderVisible());
}

// A thumbnail already in the cache is on screen when the cell is configured,
// before any event is delivered, and still fades in; the cell's last load,
// still decoding, never replaces it.
TEST_F(GridCellStateTest, ACachedThumbnailShowsAtOnceAndFadesIn) {
  Provider files;
  files.provider.thumbnail(photoFile("a.jpg").url, 320).waitForFinished();
  GridCellState cell(files.provider);
  int fades = 0;
  QObject::connect(&cell, &GridCellState::fadeRequested, [&] { ++fades; });
  cell.configure(photoFile("old-late.jpg"), 160, false, true, std::nullopt, {}, false);
  cell.prepareForReuse();
  cell.configure(photoFile("a.jpg"), 160, false, true, std::nullopt, PhotoCullState(0, CullFlag::reject), false);
  EXPECT_FALSE(cell.placeholderVisible());
  EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::gray));
  EXPECT_DOUBLE_EQ(cell.thumbOpacity(), 0.0);
  EXPECT_DOUBLE_EQ(cell.restingOpacity(), 0.4);
  EXPECT_EQ(fades, 1);
  files.release.release();
  files.provider.waitForDone();
  test::runEventLoopFor(100);
  EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::gray));
  EXPECT_EQ(fades, 1);
}

TEST_F(GridCellStateTest, AReusedCellNeverShowsTheLateThumbnailOfItsLastPhoto) {
  Provider files;
  GridCellState cell(files.provider);
  cell.configure(photoFile("late.jpg"), 160, false, true, std::nullopt, {}, false);
  cell.prepareForReuse();
  cell.configure(photoFile("b.jpg"), 160, false, true, filled(Qt::blue), {}, false);
  files.release.release();
  files.provider.waitForDone();
  test::runEventLoopFor(100);
  EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(*cell.currentPhotoId(), photoFile("b.jpg").id);
}

// Whether the last photo's load was still decoding or had finished without
// its result handed over yet, a reused cell shows only what it holds now.
TEST_F(GridCellStateTest, TheLoadOfTheLastPhotoNeverReachesAReusedCell) {
  enum class Next { nothing, fileLoad, graded };
  struct Case {
    const char *name;
    const char *lastPhoto;
    Next next;
  };
  const Case cases[] = {
      {"still decoding, cell pooled", "old-late.jpg", Next::nothing},
      {"still decoding, next photo loads", "old-late.jpg", Next::fileLoad},
      {"finished, not handed over, cell pooled", "old.jpg", Next::nothing},
      {"finished, not handed over, next photo loads", "old.jpg", Next::fileLoad},
      {"finished, not handed over, next photo graded", "old.jpg", Next::graded},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Provider files;
    GridCellState cell(files.provider);
    int fades = 0;
    QObject::connect(&cell, &GridCellState::fadeRequested, [&] { ++fades; });
    cell.configure(photoFile(c.lastPhoto), 160, false, true, std::nullopt, {}, false);
    // A finished decode's result waits in the event queue.
    if (!QString::fromLatin1(c.lastPhoto).contains(u"late")) files.provider.waitForDone();
    cell.prepareForReuse();
    if (c.next == Next::fileLoad) cell.configure(photoFile("b.jpg"), 160, false, true, std::nullopt, {}, false);
    if (c.next == Next::graded) cell.configure(photoFile("b.jpg"), 160, false, true, filled(Qt::blue), {}, false);
    files.release.release();
    files.provider.waitForDone();
    if (c.next == Next::fileLoad) {
      ASSERT_TRUE(settle([&] { return fades == 1; }));
    }
    test::runEventLoopFor(100);
    switch (c.next) {
      case Next::nothing:
        EXPECT_TRUE(cell.image().isNull());
        EXPECT_FALSE(cell.currentPhotoId());
        EXPECT_EQ(fades, 0);
        break;
      case Next::fileLoad:
        EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::gray));
        EXPECT_EQ(fades, 1);
        break;
      case Next::graded:
        EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(fades, 0);
        break;
    }
  }
}

// A load let go by one cell (a view switched away, a cell pooled) never
// leaves another cell that shows the same photo waiting: its picture
// arrives without another view change.
TEST_F(GridCellStateTest, ALoadLetGoElsewhereNeverStrandsACellThatShowsThePhoto) {
  enum class Sequence { backToTheSamePhoto, otherCellLetsGo, letGoBeforeItsDecode };
  struct Case {
    const char *name;
    Sequence sequence;
  };
  const Case cases[] = {
      {"a cell reused for another photo and back while the load is in flight", Sequence::backToTheSamePhoto},
      {"the cell of the view switched away lets go of the shared load", Sequence::otherCellLetsGo},
      {"let go before its decode started, asked again by the next view", Sequence::letGoBeforeItsDecode},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Provider files;
    GridCellState first(files.provider);
    GridCellState next(files.provider);
    GridCellState *waiting = &next;
    switch (c.sequence) {
      case Sequence::backToTheSamePhoto:
        first.configure(photoFile("late.jpg"), 160, false, true, std::nullopt, {}, false);
        first.prepareForReuse();
        first.configure(photoFile("b.jpg"), 160, false, true, std::nullopt, {}, false);
        first.prepareForReuse();
        first.configure(photoFile("late.jpg"), 160, false, true, std::nullopt, PhotoCullState(2, CullFlag::pick),
                        false);
        waiting = &first;
        break;
      case Sequence::otherCellLetsGo:
        first.configure(photoFile("late.jpg"), 160, false, true, std::nullopt, {}, false);
        next.configure(photoFile("late.jpg"), 160, false, true, std::nullopt, {}, false);
        first.prepareForReuse();
        break;
      case Sequence::letGoBeforeItsDecode: {
        // Both threads busy: the cell's load waits in the queue.
        GridCellState busy(files.provider), busier(files.provider);
        busy.configure(photoFile("late-1.jpg"), 160, false, true, std::nullopt, {}, false);
        busier.configure(photoFile("late-2.jpg"), 160, false, true, std::nullopt, {}, false);
        files.entered.acquire(2);
        first.configure(photoFile("a.jpg"), 160, false, true, std::nullopt, {}, false);
        first.prepareForReuse();
        next.configure(photoFile("a.jpg"), 160, false, true, std::nullopt, {}, false);
        break;
      }
    }
    EXPECT_TRUE(waiting->placeholderVisible());
    files.release.release(2);
    ASSERT_TRUE(settle([&] { return !waiting->image().isNull(); }));
    EXPECT_EQ(waiting->image().pixelColor(0, 0), QColor(Qt::gray));
  }
}

TEST_F(GridCellStateTest, GradedImagesWinOverFileThumbnailsAndGiveWayWhenEvicted) {
  Provider files;
  GridCellState cell(files.provider);
  cell.configure(photoFile("late.jpg"), 160, false, true, std::nullopt, {}, false);
  // A graded look arriving while the file thumbnail is on its way.
  cell.updateState(false, filled(Qt::green), {}, false);
  files.release.release();
  files.provider.waitForDone();
  test::runEventLoopFor(100);
  EXPECT_TRUE(cell.showsGradedImage());
  EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::green));

  // Evicted: the file thumbnail comes back.
  cell.updateState(false, std::nullopt, {}, false);
  ASSERT_TRUE(settle([&] { return !cell.image().isNull(); }));
  EXPECT_FALSE(cell.showsGradedImage());
  EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::gray));
}

// The photo's file was put back as it was under its thumbnail: the cell lets
// go of the picture it read before and shows the file as it is now, while a
// graded look stays for its owner to replace.
TEST_F(GridCellStateTest, AFileThumbnailIsLoadedAnewOnceItsFileWasPutRight) {
  std::atomic<QRgb> shade = QColor(Qt::darkRed).rgb();
  ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 1}, [&](const QString &, int) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(shade.load());
    return image;
  });
  GridCellState cell(provider), graded(provider);
  const LibraryPhoto photo = photoFile("a.jpg");
  cell.configure(photo, 160, false, true, std::nullopt, {}, false);
  graded.configure(photo, 160, false, true, filled(Qt::blue), {}, false);
  ASSERT_TRUE(settle([&] { return !cell.image().isNull(); }));

  shade = QColor(Qt::gray).rgb();
  provider.forgetFile(photo.url);
  for (GridCellState *each : {&cell, &graded}) each->reloadFileThumbnail();
  // The new decode may already have finished on the provider's thread; the
  // picture read before never shows again either way.
  EXPECT_TRUE(cell.image().isNull() || cell.image().pixelColor(0, 0) == QColor(Qt::gray));
  ASSERT_TRUE(settle([&] { return !cell.image().isNull(); }));
  EXPECT_EQ(cell.image().pixelColor(0, 0), QColor(Qt::gray));
  EXPECT_EQ(graded.image().pixelColor(0, 0), QColor(Qt::blue));
  provider.waitForDone();
}

}  // namespace
}  // namespace vornel::library
