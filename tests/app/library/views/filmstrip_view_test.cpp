// The Develop filmstrip over a store made as the store tests make theirs:
// its height from the setting and the band, clicks, the context targets,
// the pill, images arriving, and following the open photo.

#include "library/views/filmstrip_view.h"

#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "basics/app_storage_keys.h"
#include "store_fixture.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

// The application object comes from the folder's global test environment.

namespace vornel::library::test {
namespace {

namespace keys = shell::AppStorageKeys;

class FilmstripViewTest : public StoreFixture {
 protected:
  void makeStrip(int count) {
    QList<LibraryPhoto> list;
    for (int i = 0; i < count; ++i) list << photo(QStringLiteral("p%1.jpg").arg(i), 20 - i % 20);
    if (!store) makeStore();
    listPhotos(list);
    strip = std::make_unique<FilmstripView>(*store, *provider);
    strip->resize(600, strip->sizeHint().height());
    strip->show();
    settle();
  }
  static void settle() { vornel::test::runEventLoopFor(30); }
  QPoint tileCentre(int index) const { return strip->tileRect(strip->photos()[index].id)->center().toPoint(); }
  void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(strip->row(), Qt::LeftButton, modifiers, tileCentre(index));
    settle();
  }
  // The engine's answer to the open a click started.
  void finishOpen(int index) {
    ASSERT_FALSE(engine->opens.isEmpty());
    engine->opens.last().answer(bridge::PhotoMeta{.id = "e", .name = "e", .width = 600, .height = 400});
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == strip->photos()[index].id; }));
  }

  std::unique_ptr<FilmstripView> strip;
};

TEST_F(FilmstripViewTest, AnEmptyListShowsNothingNotEvenTheHandle) {
  makeStrip(0);
  EXPECT_EQ(strip->sizeHint().height(), 0);
  EXPECT_FALSE(strip->resizeBand()->isVisible());
  EXPECT_FALSE(strip->row()->isVisible());
}

// The first folder added while Develop shows the empty strip: the row shows
// only once its tiles are laid out, so loading the near tiles as it appears
// reads a layout of the new photos, not of the empty list.
TEST_F(FilmstripViewTest, PhotosArrivingInAShownEmptyStripShowTheirTiles) {
  makeStrip(0);
  listPhotos({photo("a.jpg", 9), photo("b.jpg", 10), photo("c.jpg", 11)});
  settle();
  ASSERT_TRUE(strip->row()->isVisible());
  EXPECT_EQ(strip->photos().size(), 3);
  EXPECT_TRUE(strip->tileRect(strip->photos()[2].id).has_value());
  EXPECT_TRUE(waitFor([&] { return recorder.requests().size() == 3; })) << "every tile near the viewport loads";
}

// A photo an earlier run left half rewritten is put right as the program
// starts: its tile lets go of the image it read and loads it anew.
TEST_F(FilmstripViewTest, ATileWhosePhotoWasPutRightLoadsItsImageAnew) {
  settleBackupsLeft = [this, id = photo(QStringLiteral("p1.jpg"), 19).id] { putRight.tell(id); };
  makeStrip(3);
  ASSERT_TRUE(waitFor([&] { return recorder.requests().size() == 3; }));
  store->settleBackupsLeft();
  ASSERT_TRUE(waitFor([&] { return recorder.requests().size() == 4; }));
  EXPECT_TRUE(recorder.requests().last().startsWith(QStringLiteral("p1.jpg@")));
}

TEST_F(FilmstripViewTest, TheBandResizesFromTheStoredHeightAndKeepsAnOutOfRangeOne) {
  defaults->setValue(keys::filmstripHeight, 30.0);
  makeStrip(3);
  EXPECT_EQ(strip->tileHeight(), 56);
  EXPECT_EQ(strip->row()->height(), 80);
  EXPECT_EQ(defaults->number(keys::filmstripHeight), 30);

  defaults->setValue(keys::filmstripHeight, 64.0);
  QWidget *band = strip->resizeBand();
  const QPoint grip(band->width() / 2, 4);
  QTest::mousePress(band, Qt::LeftButton, {}, grip);
  QTest::mouseMove(band, grip - QPoint(0, 10));
  EXPECT_EQ(defaults->number(keys::filmstripHeight), 74);  // written on every move
  QTest::mouseMove(band, grip - QPoint(0, 20));
  QTest::mouseRelease(band, Qt::LeftButton, {}, grip - QPoint(0, 20));
  EXPECT_EQ(defaults->number(keys::filmstripHeight), 84);
  settle();
  EXPECT_EQ(strip->row()->height(), 84 + 24);
}

TEST_F(FilmstripViewTest, ClicksSelectOpenAndExtendAsTheirKeysSay) {
  makeStrip(4);
  click(1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(store->gridSelections(), QSet<QString>{strip->photos()[1].id});
  EXPECT_TRUE(engine->opens.isEmpty());

  click(3, Qt::ControlModifier);
  EXPECT_EQ(store->gridSelections().size(), 2);
  ASSERT_TRUE(strip->pill()->isVisible());
  EXPECT_EQ(strip->pillLabel()->text(), "2 selected");
  EXPECT_EQ(strip->syncButton()->toolTip(), "Sync the open photo's settings to the 2 selected photos");

  click(2, Qt::AltModifier);
  EXPECT_EQ(store->gridSelections(), QSet<QString>{strip->photos()[2].id});
  finishOpen(2);
  EXPECT_FALSE(strip->pill()->isVisible());
}

// A tile whose marks cannot be read shows a warning sign; its tooltip says
// why, after the photo's name.
TEST_F(FilmstripViewTest, ATileWhoseMarksCannotBeReadSaysWhyInItsTooltip) {
  makeStore();
  LibraryPhoto unreadable = photo(QStringLiteral("u.cr3"), 12, true);
  const QString sidecar = dir.filePath(QStringLiteral("library/u.xmp"));
  QFile file(sidecar);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"(<!DOCTYPE x:xmpmeta><x:xmpmeta xmlns:x="adobe:ns:meta/"/>)");
  file.close();
  unreadable.pairedSidecarURL = QUrl::fromLocalFile(sidecar);
  const LibraryPhoto plain = photo(QStringLiteral("p.jpg"), 11);
  QImage pixels(4, 4, QImage::Format_RGB32);
  pixels.fill(Qt::gray);
  ASSERT_TRUE(pixels.save(plain.id, "JPG"));
  listPhotos({unreadable, plain});
  ASSERT_TRUE(waitFor([&] { return store->cullStore().unreadable().contains(unreadable.id); }));
  ASSERT_FALSE(store->cullStore().unreadable().contains(plain.id));
  strip = std::make_unique<FilmstripView>(*store, *provider);
  strip->resize(600, strip->sizeHint().height());
  strip->show();
  settle();

  struct Case {
    const LibraryPhoto &photo;
    QString toolTip;
  };
  const Case cases[] = {{plain, "p.jpg"}, {unreadable, "u.cr3\nIts ratings and flags can’t be read from its XMP"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.photo.filename.toStdString());
    const QPointF at = strip->tileRect(c.photo.id)->center();
    QMouseEvent move(QEvent::MouseMove, at, strip->row()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(strip->row(), &move);
    EXPECT_EQ(strip->row()->toolTip(), c.toolTip);
  }
}

TEST_F(FilmstripViewTest, AMenuOutsideTheSelectionTargetsThatPhotoAlone) {
  makeStrip(6);
  for (int i = 0; i < 5; ++i) click(i, Qt::ControlModifier);
  std::optional<GridContextTargets> asked;
  strip->onContextMenu = [&asked](const GridContextTargets &targets, const QPoint &) { asked = targets; };

  QContextMenuEvent inside(QContextMenuEvent::Mouse, tileCentre(3), strip->row()->mapToGlobal(tileCentre(3)));
  QApplication::sendEvent(strip->row(), &inside);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->targets.size(), 5);
  EXPECT_EQ(asked->primaryPath, strip->photos()[3].id);

  QContextMenuEvent outside(QContextMenuEvent::Mouse, tileCentre(5), strip->row()->mapToGlobal(tileCentre(5)));
  QApplication::sendEvent(strip->row(), &outside);
  EXPECT_EQ(asked->targets, QSet<QString>{strip->photos()[5].id});
}

TEST_F(FilmstripViewTest, TilesWidenAsTheirImagesArriveAndTheOpenPhotoIsCentred) {
  makeStrip(40);
  const QString first = strip->photos()[0].id;
  ASSERT_TRUE(waitFor([&] { return strip->hasImage(first); }));
  settle();
  EXPECT_NEAR(strip->tileRect(first)->width(), 64 * 8.0 / 6, 0.01);  // the decoder's 8 × 6 images
  EXPECT_FALSE(strip->hasImage(strip->photos()[39].id));             // far out of view

  EXPECT_EQ(strip->scrollOffset(), 0);
  click(20);
  finishOpen(20);
  // Centred as it opens; images arriving on either side may then move it a
  // little, never out of view.
  ASSERT_TRUE(waitFor([&] { return strip->scrollOffset() > 0 && strip->scrollOffset() == strip->scrollTarget(); }));
  EXPECT_TRUE(QRectF(strip->row()->rect()).contains(*strip->tileRect(strip->photos()[20].id)));
}

// An edited photo's tile shows its graded look (a square crop in red here,
// over the decoder's grey 8 × 6 file thumbnail) and its file thumbnail again
// once a batch evicts the look.
TEST_F(FilmstripViewTest, AnEditedPhotoShowsItsGradedLookUntilItIsEvicted) {
  makeStrip(3);
  const QString edited = strip->photos()[1].id;
  ASSERT_TRUE(waitFor([&] { return strip->hasImage(edited); }));
  settle();
  // The tile is drawn dimmed or washed by its state; only the hue counts.
  const auto tileIsRed = [&] {
    const QImage picture = strip->row()->grab().toImage();
    const QColor colour =
        picture.pixelColor((strip->tileRect(edited)->center() * picture.devicePixelRatio()).toPoint());
    return colour.red() > 2 * colour.green() + 20;
  };
  EXPECT_NEAR(strip->tileRect(edited)->width(), 64 * 8.0 / 6, 0.01);
  EXPECT_FALSE(tileIsRed());

  QImage look(40, 40, QImage::Format_RGB32);
  look.fill(Qt::red);
  store->gradedThumbCache().store(look, edited, QStringLiteral("h1"));
  ASSERT_TRUE(waitFor([&] { return std::abs(strip->tileRect(edited)->width() - 64) < 0.01; }));
  EXPECT_TRUE(tileIsRed());

  store->gradedThumbCache().evict(edited);
  ASSERT_TRUE(waitFor([&] { return std::abs(strip->tileRect(edited)->width() - 64 * 8.0 / 6) < 0.01; }));
  EXPECT_FALSE(tileIsRed());
}

// A photo opened while the strip is hidden (its row keeps the width it last
// showed at) is centred once the strip shows and its window lays it out at
// its real width. The strip keeps it centred through resizes and the tiles
// beside it widening as their images arrive, until the photographer scrolls
// away.
TEST_F(FilmstripViewTest, TheOpenPhotoStaysCentredUntilThePhotographerScrollsAway) {
  makeStrip(40);
  QWidget window;
  auto *column = new QVBoxLayout(&window);
  column->addStretch();
  column->addWidget(strip.get());
  // The window lets go of the strip before it goes; the fixture owns it.
  const auto giveBack = qScopeGuard([&] { strip->setParent(nullptr); });
  window.resize(600, 300);
  window.show();
  settle();
  strip->hide();
  store->open(strip->photos()[20]);
  finishOpen(20);
  settle();
  const auto openTileCentre = [&] { return strip->tileRect(strip->photos()[20].id)->center().x(); };
  const auto layOut = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };

  window.resize(900, 300);
  strip->show();
  layOut();
  ASSERT_EQ(strip->row()->width(), 900 - 2 * column->contentsMargins().left());
  EXPECT_NEAR(openTileCentre(), strip->row()->width() / 2.0, 1) << "centred as the strip shows";

  window.resize(700, 300);
  layOut();
  EXPECT_NEAR(openTileCentre(), strip->row()->width() / 2.0, 1) << "centred again at the new width";

  // The tiles around it were never shown: their images arrive now and widen them.
  ASSERT_TRUE(waitFor([&] { return strip->hasImage(strip->photos()[16].id); }));
  settle();
  EXPECT_NEAR(openTileCentre(), strip->row()->width() / 2.0, 1) << "centred as the tiles beside it widen";

  QWheelEvent wheel(QPointF(10, 10), strip->row()->mapToGlobal(QPointF(10, 10)), QPoint(-120, 0), QPoint(),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(strip->row(), &wheel);
  const double scrolled = strip->scrollOffset();
  window.resize(800, 300);
  layOut();
  EXPECT_EQ(strip->scrollOffset(), scrolled) << "where the photographer scrolled to";
}

// Opening a photo far along scrolls there: the tiles it passes over are
// never asked for, the tiles where it is heading are asked for at once, and
// the screens either side of them once the strip is there.
TEST_F(FilmstripViewTest, ACentringScrollLoadsWhereItIsHeadingNotWhatItPasses) {
  makeStrip(200);
  ASSERT_TRUE(waitFor([&] { return strip->hasImage(strip->photos()[0].id); }));
  const auto requested = [&](int index) {
    return recorder.requests().contains(strip->photos()[index].filename + QStringLiteral("@128"));
  };
  click(150);
  finishOpen(150);
  ASSERT_TRUE(waitFor([&] { return strip->scrollOffset() > 0 && strip->scrollOffset() == strip->scrollTarget(); }));
  ASSERT_TRUE(waitFor([&] { return strip->hasImage(strip->photos()[150].id); }));
  // The first tile left of the viewport, in the screen before it.
  int screenBefore = 150;
  while (strip->tileRect(strip->photos()[screenBefore].id)->right() >= 0) --screenBefore;
  EXPECT_TRUE(waitFor([&] { return requested(screenBefore); })) << "the screen before loads once the strip is there";
  for (int passed = 30; passed <= 110; ++passed) EXPECT_FALSE(requested(passed)) << "tile " << passed;
}

// Mixes `over` onto `under` as a translucent layer of that opacity does.
QRgb mixed(QRgb under, QColor over, double opacity) {
  const auto channel = [&](int u, int o) { return int(std::lround(u + (o - u) * opacity)); };
  return qRgb(channel(qRed(under), over.red()), channel(qGreen(under), over.green()),
              channel(qBlue(under), over.blue()));
}

int channelDifference(QRgb p, QRgb q) {
  return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

// Tiles at fractional places (the decoder's 4:3 images make them 85.3 wide):
// the open one, two more selected, a plain one; with auto sync on, then off.
TEST_F(FilmstripViewTest, EachTileShowsTheLookOfItsState) {
  makeStrip(4);
  for (const LibraryPhoto &photo : strip->photos()) ASSERT_TRUE(waitFor([&] { return strip->hasImage(photo.id); }));
  click(0);
  finishOpen(0);
  click(1, Qt::ControlModifier);
  click(2, Qt::ControlModifier);
  const QColor image(Qt::gray);
  const QColor accent = kit::Theme::accent();
  const auto grabbed = [&] {
    settle();
    return strip->row()->grab().toImage();
  };
  // A pixel of tile `index`, `dx` in from its left edge, half-way down.
  const auto at = [&](const QImage &row, int index, int dx) {
    const QRectF tile = *strip->tileRect(strip->photos()[index].id);
    return row.pixel(int(std::round(tile.left())) + dx, int(tile.center().y()));
  };
  // The strip's background in the gap before the tile.
  const auto shelf = [&](const QImage &row, int index) { return at(row, index, -4); };

  store->setAutoSyncEnabled(true);
  QImage row = grabbed();
  EXPECT_LE(channelDifference(at(row, 0, 1), qRgb(255, 255, 255)), 2) << "the open photo's white border";
  EXPECT_LE(channelDifference(at(row, 1, 1), mixed(image.rgb(), accent, 1)), 2) << "the accent border";
  EXPECT_LE(channelDifference(at(row, 1, 40), mixed(image.rgb(), accent, 0.18)), 2) << "the wash, undimmed";
  EXPECT_LE(channelDifference(at(row, 3, 40), image.rgb()), 1) << "a plain tile's image";
  EXPECT_LE(channelDifference(at(row, 3, 0), mixed(image.rgb(), Qt::white, kit::Theme::hairlineOpacity)), 2)
      << "the hairline";

  store->setAutoSyncEnabled(false);
  row = grabbed();
  EXPECT_LE(channelDifference(at(row, 1, 40), mixed(shelf(row, 1), image, 0.92)), 2) << "dimmed, no wash";
  // Each layer of the tile at its opacity: the image, then the border.
  EXPECT_LE(channelDifference(at(row, 1, 1), mixed(mixed(shelf(row, 1), image, 0.92), accent, 0.92)), 2)
      << "the accent border";
  EXPECT_LE(channelDifference(at(row, 1, 2), mixed(shelf(row, 1), image, 0.92)), 2) << "2 wide, not 2.5";
  EXPECT_LE(channelDifference(at(row, 0, 1), qRgb(255, 255, 255)), 2) << "the open photo stays undimmed";
}

// A tile lets go of its image far from the viewport; coming back it shows
// the image it gets then, not the one it showed before.
TEST_F(FilmstripViewTest, ATileBackFromFarShowsItsNewImage) {
  makeStore();
  QList<LibraryPhoto> list;
  for (int i = 0; i < 200; ++i) list << photo(QStringLiteral("p%1.jpg").arg(i), 20 - i % 20);
  listPhotos(list);
  std::atomic<QRgb> colour = qRgb(128, 128, 128);
  // A cache of one thumbnail: the tile's first image is gone when it comes back.
  ThumbnailProvider decoding({.threads = 1, .maxEntries = 1}, [&](const QString &, int) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour.load());
    return image;
  });
  FilmstripView view(*store, decoding);
  view.resize(600, view.sizeHint().height());
  view.show();
  const QString first = view.photos()[0].id;
  ASSERT_TRUE(waitFor([&] { return view.hasImage(first); }));
  colour = qRgb(220, 30, 30);
  view.setScrollOffset(1e9);
  ASSERT_FALSE(view.hasImage(first));
  settle();
  view.setScrollOffset(0);
  ASSERT_TRUE(waitFor([&] { return view.hasImage(first); }));
  settle();
  const QImage row = view.row()->grab().toImage();
  EXPECT_EQ(row.pixel(view.tileRect(first)->center().toPoint()), qRgb(220, 30, 30));
}

TEST_F(FilmstripViewTest, AThumbnailSeenBeforeShowsAsSoonAsItsTileIsNear) {
  makeStrip(3);
  const QString first = strip->photos()[0].id;
  ASSERT_TRUE(waitFor([&] { return strip->hasImage(first); }));
  FilmstripView again(*store, *provider);
  again.resize(600, again.sizeHint().height());
  again.show();
  EXPECT_TRUE(again.hasImage(first)) << "without a turn of the event loop";
}

}  // namespace
}  // namespace vornel::library::test
