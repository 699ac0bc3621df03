/*
 * Checks which picture the export sheet shows and when it asks for a file thumbnail. The
 * controller says whether a batch or a single photo is presented, the fake source offers pictures
 * and records requests, and the preview joins the two. A test answers a request by path, lets the
 * event loop run and reads the colour of one pixel, so different plain colours tell where a
 * picture came from.
 */
#include "controller_fixture.h"

#include "../../bridge/qt_event_loop.h"
#include "export/controller/export_sheet_preview.h"

#include <gtest/gtest.h>

namespace vornel::exporting::testing {
namespace {

class ExportSheetPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureCoreApplication(); }

  // The colour of the shown picture, or none without one.
  static std::optional<QRgb> shown(const ExportSheetPreview &preview) {
    if (!preview.image()) return std::nullopt;
    return preview.image()->pixel(0, 0);
  }

  // Gives the event loop a moment to deliver an answer. Tests also call it where nothing should
  // change, so that a late change would show.
  static void settle() { test::runEventLoopFor(20); }

  ExportController controller;
  FakeSheetSource source;
  const library::LibraryPhoto first = photoAt("/photos/IMG_0001.CR3");
  const library::LibraryPhoto second = photoAt("/photos/IMG_0002.CR3");
};

// The session's picture or a graded thumbnail wins over the file. A batch goes by its first photo:
// with a graded entry for it the preview is green and nothing is requested, without one its path
// is asked for and the answer turns it blue.
TEST_F(ExportSheetPreviewTest, TakesWhatIsAtHandBeforeAskingForTheFile) {
  struct Case {
    const char *name;
    bool batch;
    std::optional<QImage> sessionPreview;
    bool gradedThumbnail;
    std::optional<QString> openPath;
    std::optional<QString> fileAsked;  // the path, when the file thumbnail is asked for
    std::optional<QRgb> expected;
  };
  const Case cases[] = {
      {"single with the session's picture", false, picture(Qt::red), false, "/photos/a.jpg", std::nullopt,
       QColor(Qt::red).rgb()},
      {"single without it", false, std::nullopt, false, "/photos/a.jpg", "/photos/a.jpg", QColor(Qt::blue).rgb()},
      {"single without a photo", false, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
      {"batch with a graded thumbnail", true, std::nullopt, true, std::nullopt, std::nullopt, QColor(Qt::green).rgb()},
      {"batch without one", true, std::nullopt, false, std::nullopt, "/photos/IMG_0001.CR3", QColor(Qt::blue).rgb()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ExportController presenting;
    FakeSheetSource files;
    files.preview = c.sessionPreview;
    files.open.path = c.openPath;
    // However old: the cache entry is shown whatever it was rendered from.
    if (c.gradedThumbnail) files.graded.insert(first.id, picture(Qt::green));
    // Presented before the preview exists, so the preview has to pick up the current state when it
    // is built.
    c.batch ? presenting.presentBatch({first, second}) : presenting.presentSingle();

    ExportSheetPreview preview(presenting, files);
    if (c.fileAsked) {
      // Checked before the event loop runs: the request must already be made by the constructor.
      ASSERT_EQ(files.requests.size(), 1);
      EXPECT_EQ(files.requests.first().path, *c.fileAsked);
      EXPECT_EQ(files.requests.first().maxPixel, 900);
      files.answer(*c.fileAsked, picture(Qt::blue));
    } else {
      EXPECT_TRUE(files.requests.isEmpty());
    }
    settle();
    EXPECT_EQ(shown(preview), c.expected);
  }
}

// The first photo is requested on construction, the second when the batch changes. The answers
// come back in reverse order, so red for the first photo arrives last and must not replace blue.
TEST_F(ExportSheetPreviewTest, ALateAnswerForAnEarlierPhotoIsDropped) {
  controller.presentBatch({first});
  ExportSheetPreview preview(controller, source);
  controller.presentBatch({second, first});
  ASSERT_EQ(source.requests.size(), 2);

  source.answer(second.url.toLocalFile(), picture(Qt::blue));
  settle();
  source.answer(first.url.toLocalFile(), picture(Qt::red));
  settle();
  EXPECT_EQ(shown(preview), QColor(Qt::blue).rgb());
  EXPECT_EQ(preview.key(), second.id);
}

TEST_F(ExportSheetPreviewTest, ThePreviousPictureStaysUntilTheNewOneArrives) {
  source.open = {QString("id-a"), QString("/photos/a.jpg"), "a.jpg", 600, 400};
  source.preview = picture(Qt::red);
  controller.presentSingle();
  ExportSheetPreview preview(controller, source);
  ASSERT_EQ(shown(preview), QColor(Qt::red).rgb());

  // Another photo opens under the sheet: its picture is loaded from its file.
  source.preview.reset();
  // The session picture is cleared before this call, because the preview reacts to the new photo
  // at once: the request is counted before the event loop runs again. With the red picture still
  // in place there would be no need for the file.
  source.setOpen({QString("id-b"), QString("/photos/b.jpg"), "b.jpg", 600, 400});
  ASSERT_EQ(source.requests.size(), 1);
  settle();
  EXPECT_EQ(shown(preview), QColor(Qt::red).rgb());

  source.answer("/photos/b.jpg", picture(Qt::blue));
  settle();
  EXPECT_EQ(shown(preview), QColor(Qt::blue).rgb());

  // Changes that keep the photo load nothing again.
  ExportOptionsM options;
  options.format = "png";
  controller.setOptions(options);
  // Still the one request made for the second photo, although the options changed.
  EXPECT_EQ(source.requests.size(), 1);
}

// A null QImage as the answer must leave the preview without an image, not with an empty one. The
// key still names the photo, so the sheet knows which one it stands for.
TEST_F(ExportSheetPreviewTest, AFileWithoutAThumbnailShowsNothing) {
  controller.presentBatch({first});
  ExportSheetPreview preview(controller, source);
  source.answer(first.url.toLocalFile(), QImage());
  settle();
  EXPECT_FALSE(preview.image());
  EXPECT_EQ(preview.key(), first.id);
}

}  // namespace
}  // namespace vornel::exporting::testing
