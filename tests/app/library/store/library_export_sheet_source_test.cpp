#include "library/store/library_export_sheet_source.h"
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QSignalSpy>

namespace vornel::library::test {
namespace {

class ExportSheetSourceTest : public StoreFixture {
 protected:
  void SetUp() override { makeStore(); }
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

}  // namespace
}  // namespace vornel::library::test
