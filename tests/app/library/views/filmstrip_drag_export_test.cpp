// Dragging the open photo out of the filmstrip: the file is exported first,
// into a private folder, and the drag carries it only once it exists.

#include "library/views/filmstrip_drag_export.h"

#include "library/views/filmstrip_view.h"
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

// The application object comes from the folder's global test environment.

namespace vornel::library::test {
namespace {

// Starts each test with photo 0 open and an exporter whose final step is replaced by a recorder. A
// test calls begin, plays the engine with answerExport, then looks at the dragged paths or the
// files on disk.
class FilmstripDragExportTest : public StoreFixture {
 protected:
  void SetUp() override {
    makeStore();
    photos = {photo("IMG_1.jpg", 9, true), photo("IMG_2.jpg", 10, true)};
    listPhotos(photos);
    open(0);
    drag = std::make_unique<FilmstripDragExport>(*store, &source, &folder);
    // Stands in for the real drag, which would need a pointer and a drop target. The callback owns
    // the data it is given, so it deletes it after noting the first URL.
    drag->startDrag = [this](QMimeData *data) {
      dragged.append(data->urls().value(0).toLocalFile());
      delete data;
    };
  }
  void TearDown() override { drag.reset(); }

  // Compares with the count taken beforehand, because earlier opens stay in the list; checking for
  // a non-empty list would answer an old request on the second call.
  void open(int index) {
    const qsizetype before = engine->opens.size();
    store->open(photos[index]);
    ASSERT_TRUE(waitFor([&] { return engine->opens.size() > before; }));
    engine->opens.last().answer(bridge::PhotoMeta{
        .id = "e" + photos[index].filename, .name = photos[index].filename, .width = 60, .height = 40});
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == photos[index].id; }));
  }
  // The engine's export: the file written, then done; or a failure.
  QString answerExport(const std::optional<QString> &failure = std::nullopt) {
    // ASSERT macros return void and this method returns a string, so the wait sits in a lambda of
    // its own.
    [&] { ASSERT_TRUE(waitFor([&] { return engine->exports.size() > answered; })); }();
    const auto &call = engine->exports[answered++];
    if (failure) {
      call.fail(*failure);
    } else {
      // The file is written before the reply, so it exists by the time the exporter hears that it
      // is done. On failure nothing is written, but the path is still returned for the checks.
      QFile file(call.request.path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("jpeg");
      file.close();
      call.answer(bridge::Done{});
    }
    return call.request.path;
  }

  QList<LibraryPhoto> photos;
  DragExportFolder folder;
  QWidget source;
  std::unique_ptr<FilmstripDragExport> drag;
  QStringList dragged;
  // Index of the next export to answer: after two answers it is 2, and the next call waits for a
  // third request.
  qsizetype answered = 0;
};

TEST_F(FilmstripDragExportTest, TheDragCarriesAFreshFileNamedAsTheExportSuggests) {
  drag->begin();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  const QString first = answerExport();
  ASSERT_TRUE(waitFor([&] { return dragged.size() == 1; }));
  EXPECT_EQ(dragged.first(), first);
  EXPECT_EQ(QFileInfo(first).fileName(), store->session().exportSuggestedFilename());
  // The slash keeps a sibling folder whose name merely begins the same from matching.
  EXPECT_TRUE(first.startsWith(folder.path() + "/"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  drag->begin();
  const QString second = answerExport();
  ASSERT_TRUE(waitFor([&] { return dragged.size() == 2; }));
  // The same photo is exported twice, and the first file has to survive the second export, so the
  // two need separate paths.
  EXPECT_NE(second, first);
  EXPECT_TRUE(QFileInfo::exists(first) && QFileInfo::exists(second)) << "both stay for their receivers";
}

TEST_F(FilmstripDragExportTest, AbandonedDragsDeleteTheirFileAndAFailureIsReported) {
  // meanwhile runs between begin and the engine's reply. An empty failure means the export
  // succeeds; an empty status means the message is not checked.
  struct Case {
    const char *name;
    std::function<void()> meanwhile;
    std::optional<QString> failure;
    QString status;
  };
  const Case cases[] = {
      {"button released first", [this] { drag->buttonReleased(); }, std::nullopt, {}},
      {"another photo opened", [this] { open(1); }, std::nullopt, {}},
      {"export failed", [] {}, QStringLiteral("disk full"), QStringLiteral("Export failed: disk full")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The second case leaves photo 1 open, so each pass goes back to photo 0.
    open(0);
    bool abandoned = false;
    // Connected before begin, so the signal cannot be missed.
    const QMetaObject::Connection watching =
        QObject::connect(drag.get(), &FilmstripDragExport::abandoned, [&abandoned] { abandoned = true; });
    drag->begin();
    c.meanwhile();
    // The export is answered even after the drag was given up, so in the first two cases a real
    // file is written and has to be deleted.
    const QString file = answerExport(c.failure);
    ASSERT_TRUE(waitFor([&] { return abandoned; }));
    // The lambda refers to a local of this pass and must not outlive it, as drag does.
    QObject::disconnect(watching);
    EXPECT_TRUE(dragged.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path())) << "its own folder goes too";
    if (!c.status.isEmpty()) {
      EXPECT_EQ(store->statusMessage(), c.status);
    }
    EXPECT_FALSE(drag->isPreparing());
  }
}

TEST(DragExportFolderTest, IsPrivateAndGoesAwayWithItsOwner) {
  QString path;
  {
    DragExportFolder folder;
    ASSERT_TRUE(folder.isValid());
    path = folder.path();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // A file in a subfolder shows that the removal reaches nested content.
    QDir().mkpath(path + "/one");
    QFile file(path + "/one/IMG_1.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_FALSE(QFileInfo::exists(path));
}

// Only the open photo's tile starts a drag, and only past the drag distance.
TEST_F(FilmstripDragExportTest, ADragOnTheOpenTileStartsTheExport) {
  // The strip has its own exporter, separate from the fixture's drag, but its requests reach the
  // same engine, so answerExport serves both.
  FilmstripView strip(*store, *provider);
  strip.resize(600, strip.sizeHint().height());
  strip.show();
  vornel::test::runEventLoopFor(30);
  const auto centre = [&](int index) { return strip.tileRect(photos[index].id)->center().toPoint(); };
  // Ctrl+Shift only adds the tile to the selection, opening nothing.
  const Qt::KeyboardModifiers adding = Qt::ControlModifier | Qt::ShiftModifier;
  QTest::mousePress(strip.row(), Qt::LeftButton, adding, centre(1));
  QTest::mouseMove(strip.row(), centre(1) + QPoint(0, 40));
  QTest::mouseRelease(strip.row(), Qt::LeftButton, adding, centre(1) + QPoint(0, 40));
  EXPECT_FALSE(strip.dragExport().isPreparing());

  QTest::mousePress(strip.row(), Qt::LeftButton, {}, centre(0));
  // One pixel is short of the drag distance, 40 is well past it.
  QTest::mouseMove(strip.row(), centre(0) + QPoint(0, 1));
  EXPECT_FALSE(strip.dragExport().isPreparing());
  QTest::mouseMove(strip.row(), centre(0) + QPoint(0, 40));
  EXPECT_TRUE(strip.dragExport().isPreparing());
  // Released before the export is answered, so it ends as abandoned; this exporter's startDrag is
  // not replaced, and a real drag would start otherwise.
  strip.dragExport().buttonReleased();
  answerExport();
  ASSERT_TRUE(waitFor([&] { return !strip.dragExport().isPreparing(); }));
}

}  // namespace
}  // namespace vornel::library::test
