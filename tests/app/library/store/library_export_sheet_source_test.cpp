#include "export/controller/export_sheet_preview.h"
#include "library/store/library_export_sheet_source.h"
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QSignalSpy>

namespace vornel::library::test {
namespace {

class ExportSheetSourceTest : public StoreFixture {
 protected:
  void SetUp() override { makeStore(); }

  // Opens the photo file `name` as engine photo `id` and waits for the
  // read-back of its first frame, which the canvas draws without a surface.
  void openAndWaitForFrame(const QString &name, const QString &id) {
    store->open(photo(name, 10));
    ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty() && engine->opens.last().request.endsWith(name); }));
    engine->opens.last().answer(bridge::PhotoMeta{.id = id, .name = name, .width = 600, .height = 400});
    ASSERT_TRUE(
        waitFor([&] { return !engine->readbacks.isEmpty() && engine->readbacks.last().request.photoId == id; }));
  }

  static QSize sizeOf(const std::optional<QImage> &image) { return image ? image->size() : QSize(); }
};

// The sheet's details line announces the file's size, so the open photo is
// reported as its crop cuts it, and a new crop tells the sheet.
TEST_F(ExportSheetSourceTest, OpenPhotoIsReportedAsCropped) {
  LibraryExportSheetSource source(*store);
  EXPECT_EQ(source.openPhoto().width, 0);

  store->open(photo("a.jpg", 10));
  ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty(); }));
  engine->opens.last().answer(bridge::PhotoMeta{.id = "engine-a", .name = "a.jpg", .width = 2560, .height = 1600});
  ASSERT_TRUE(waitFor([&] { return store->session().photoId() == "engine-a"; }));
  EXPECT_EQ(source.openPhoto().width, 2560);
  EXPECT_EQ(source.openPhoto().height, 1600);

  struct Case {
    const char *name;
    bridge::CropM crop;
    qint64 width;
    qint64 height;
  };
  const Case cases[] = {
      {"square", {.x = 0.1875, .w = 0.625}, 1600, 1600},
      {"quarter turn", {.rotateQuarters = 1}, 1600, 2560},
      {"no crop again", {}, 2560, 1600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QSignalSpy changed(&source, &exporting::ExportSheetSource::openPhotoChanged);
    bridge::EditDoc doc = store->session().doc();
    doc.crop = c.crop;
    store->session().setDoc(doc);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(source.openPhoto().width, c.width);
    EXPECT_EQ(source.openPhoto().height, c.height);
  }
}

// A photo opened after another keeps the other's last frame on the canvas
// until its own first frame arrives: the sheet shows the photo it exports,
// never that frame.
TEST_F(ExportSheetSourceTest, ThePictureIsOfTheOpenPhotoNeverOfThePhotoBefore) {
  LibraryExportSheetSource source(*store);
  openAndWaitForFrame("a.jpg", "engine-a");
  session::test::answerReadback(engine->readbacks.last(), 4, 3);
  ASSERT_TRUE(waitFor([&] { return store->session().previewImage().has_value(); }));
  EXPECT_EQ(sizeOf(source.openPhotoPreview()), QSize(4, 3));

  openAndWaitForFrame("b.jpg", "engine-b");
  EXPECT_EQ(store->session().photoId(), "engine-b");
  EXPECT_FALSE(source.openPhotoPreview());
  store->exportController().presentSingle();
  exporting::ExportSheetPreview preview(store->exportController(), source);
  // b.jpg's own file thumbnail (the recording decoder's 8 × 6).
  ASSERT_TRUE(waitFor([&] { return preview.image().has_value(); }));
  EXPECT_EQ(sizeOf(preview.image()), QSize(8, 6));
  EXPECT_TRUE(recorder.requests().contains("b.jpg@900"));

  session::test::answerReadback(engine->readbacks.last(), 6, 4);
  ASSERT_TRUE(waitFor([&] { return sizeOf(store->session().previewImage()) == QSize(6, 4); }));
  EXPECT_EQ(sizeOf(source.openPhotoPreview()), QSize(6, 4));
}

// Without a read-back frame (the canvas draws on the display surface) the
// sheet shows the open photo's graded thumbnail, its edits included, rather
// than the file's own picture.
TEST_F(ExportSheetSourceTest, WithoutAFrameThePictureIsTheOpenPhotosGradedThumbnail) {
  LibraryExportSheetSource source(*store);
  openAndWaitForFrame("a.jpg", "engine-a");
  EXPECT_FALSE(source.openPhotoPreview());

  store->storeGradedThumb(QImage(5, 2, QImage::Format_ARGB32), *store->session().photoPath(), "look");
  EXPECT_EQ(sizeOf(source.openPhotoPreview()), QSize(5, 2));
  store->exportController().presentSingle();
  exporting::ExportSheetPreview preview(store->exportController(), source);
  EXPECT_EQ(sizeOf(preview.image()), QSize(5, 2));
}

}  // namespace
}  // namespace vornel::library::test
