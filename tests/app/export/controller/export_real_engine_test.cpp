/*
 * Runs the export controller against the real engine library, with a fake library and scripted
 * dialogs around it. SetUp makes a 16-bit PNG on disk and binds the controller. Each test then
 * scripts a dialog answer, starts an export and runs the event loop until the controller is idle.
 * Only after that are the summary and the files read. One test follows a batch into a TIFF, the
 * other a single export aimed at its own source.
 */
#include "controller_fixture.h"

#include "../../bridge/qt_event_loop.h"
#include "bridge/shared_engine.h"
#include "core/color_profile.h"
#include "support/image_fixtures.h"
#include "support/image_readback.h"

#include <gtest/gtest.h>

namespace vornel::exporting::testing {
namespace {

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Exports through the engine library itself, the open photo as the edit
// session does and every other photo as a batch does.
class ExportWithTheEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureCoreApplication();
    ASSERT_TRUE(dir.isValid());
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    library = std::make_unique<FakeLibrary>(dir.filePath("sidecars"), std::make_unique<bridge::SharedEngine>());
    ASSERT_TRUE(library->engine().isReady());
    controller.bind(*library, *defaults);
    controller.setDialogs(dialogs);

    test::PngFixture png{.width = 24, .height = 16, .color_type = 2, .bit_depth = 16};
    // Spreads the samples over the 16-bit range: i * 97 passes 65535 at i = 676, where 65572 wraps
    // to 36. PNG stores the high byte first, hence the order of the two pushes.
    for (std::uint32_t i = 0; i < 24 * 16 * 3; ++i) {
      const std::uint16_t sample = std::uint16_t(i * 97);
      png.samples.push_back(std::uint8_t(sample >> 8));
      png.samples.push_back(std::uint8_t(sample & 0xff));
    }
    const test::Bytes bytes = test::make_png(png);
    photoPath = dir.filePath("deep.png");
    QFile file(photoPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
  }

  // An export that failed also counts as finished, since this looks only at isExporting, so the
  // tests check the summary as well.
  bool finished() {
    return test::runEventLoopUntil([this] { return !controller.isExporting(); }, 60000);
  }

  // Members are destroyed in reverse order: the controller goes before the library and defaults it
  // is bound to, and the folder that holds their files goes last.
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  std::unique_ptr<FakeLibrary> library;
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  ExportController controller;
  QString photoPath;
};

TEST_F(ExportWithTheEngineTest, ABatchWritesASixteenBitTiffInDisplayP3) {
  ExportOptionsM tiff;
  tiff.format = "tiff";
  tiff.colorSpace = ExportColorSpace::DisplayP3;
  controller.setOptions(tiff);
  QDir(dir.path()).mkpath("out");
  dialogs->answers = {dir.filePath("out")};
  controller.startBatch({photoAt(photoPath)});
  ASSERT_TRUE(finished());
  EXPECT_EQ(controller.summary(), "Exported 1 photo");

  const QByteArray written = readAll(dir.filePath("out/deep_graded.tiff"));
  const auto readBack = test::read_back_tiff(test::Bytes(written.begin(), written.end()));
  ASSERT_TRUE(readBack);
  EXPECT_EQ(readBack->bits, 16);
  EXPECT_EQ(readBack->width, 24u);
  ASSERT_TRUE(readBack->icc);
  // The engine library makes its own copy of the profile; only the creation
  // date in the header (bytes 24 to 35) may differ.
  const auto undated = [](std::vector<std::uint8_t> icc) {
    // Works on a copy of the profile. A profile of 36 bytes or fewer is compared as it is, which
    // keeps the fill inside the buffer.
    if (icc.size() > 36) std::fill(icc.begin() + 24, icc.begin() + 36, 0);
    return icc;
  };
  EXPECT_EQ(undated(*readBack->icc), undated(color::ColorProfile::display_p3().icc));
}

TEST_F(ExportWithTheEngineTest, TheOpenPhotoIsNeverWrittenOver) {
  auto opened = library->engine().open(photoPath);
  opened.waitForFinished();
  ASSERT_TRUE(opened.result());
  // The id from the engine ties the library's open photo to the one the engine holds open. Without
  // that link the export would not be one of an open photo.
  library->open = OpenPhoto{opened.result()->id, photoPath, "deep.png"};
  const QByteArray before = readAll(photoPath);

  ExportOptionsM png;
  png.format = "png";
  controller.setOptions(png);
  // The dialog answers with the path of the source itself, so the export has to be refused and the
  // bytes read before must still be there.
  dialogs->answers = {photoPath};
  controller.startSingleExport();
  ASSERT_TRUE(finished());
  EXPECT_EQ(controller.summary(), "Export failed: export target is the source file of an open photo");
  EXPECT_EQ(library->statuses.last().toast, kit::ToastKind::Warning);
  EXPECT_EQ(readAll(photoPath), before);
}

}  // namespace
}  // namespace vornel::exporting::testing
