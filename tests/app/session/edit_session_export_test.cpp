/*
 * Exercises photo export against an engine whose calls are held until the test answers them. One
 * helper starts an export, answers or fails the engine's call and runs the event loop until the
 * outcome is there; other checks build the request directly and compare its fields. The export
 * options live in the fixture's library and stay as last set within a test, unless a call hands in
 * its own. No pixels are written by the engine here, so a test that needs an output file creates
 * it first.
 */
#include "session_fixture.h"

#include <QFile>
#include <QImage>

namespace vornel::session::test {
namespace {

using namespace bridge;
using vornel::test::runEventLoopUntil;
using Outcome = EditSession::ExportOutcome;

class EditSessionExportTest : public SessionFixture {
 protected:
  // Starts an export and answers the engine's call with `written`.
  std::optional<Outcome> exportWith(const std::optional<exporting::ExportOptionsM> &options,
                                    std::optional<QString> failure = std::nullopt) {
    // The number of calls so far tells an export that reached the engine from one refused
    // beforehand. A refused one must have its outcome ready at once; if not, the result is empty
    // and the caller's assertion fails, without touching a call that doesn't exist.
    const qsizetype before = engine->exports.size();
    QFuture<Outcome> future = session.exportPhoto(library.folder.filePath("out.jpg"), options);
    if (engine->exports.size() == before) return future.isFinished() ? std::optional(future.result()) : std::nullopt;
    if (failure)
      engine->exports.last().fail(*failure);
    else
      engine->exports.last().answer(Done{});
    // The engine's answer isn't the end of an export: the metadata step follows, so the future
    // needs the event loop to finish.
    if (!runEventLoopUntil([&] { return future.isFinished(); }, 30000)) return std::nullopt;
    return future.result();
  }
};

TEST_F(EditSessionExportTest, WithoutAPhotoNothingIsAsked) {
  const std::optional<Outcome> outcome = exportWith(std::nullopt);
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(std::holds_alternative<EditSession::ExportError>(*outcome));
  EXPECT_TRUE(engine->exports.isEmpty());
}

TEST_F(EditSessionExportTest, SuggestedNamesFollowTheOptions) {
  struct Case {
    QString photoName;
    QString format;
    bool sixteen;
    QString suggested;
    QString engineFormat;
  };
  // Only the last suffix is replaced, so "a.b.dng" becomes "a.b_graded.tiff", and an empty name
  // falls back to "export". Sixteen bits change the engine's format to "png16" but leave the file
  // suffix at "png".
  const Case cases[] = {
      {"IMG_0001.jpg", "jpeg", false, "IMG_0001_graded.jpg", "jpeg"},
      {"", "jpeg", false, "export_graded.jpg", "jpeg"},
      {"scan.tif", "png", true, "scan_graded.png", "png16"},
      {"a.b.dng", "tiff", false, "a.b_graded.tiff", "tiff"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.suggested.toStdString());
    PhotoMeta meta = photo(QStringLiteral("ffi-1"));
    meta.name = c.photoName;
    install(meta);
    library.exportOptionsValue.format = c.format;
    library.exportOptionsValue.pngSixteenBit = c.sixteen;
    EXPECT_EQ(session.exportSuggestedFilename(), c.suggested);
    EXPECT_EQ(session.makeExportReq("/x", session.exportOptions()).format, c.engineFormat);
  }
  // Still the TIFF options that the last case left in the library.
  EXPECT_EQ(session.exportUTType(), QStringLiteral("image/tiff"));
}

TEST_F(EditSessionExportTest, TheRequestCarriesTheLiveDocument) {
  install(photo(QStringLiteral("ffi-1")));
  setExposure(0.7);  // not committed
  struct Case {
    double quality;
    qint64 sent;
  };
  // 92.5 must become 93, which rules out rounding halves to even, as that would give 92. NaN has
  // no integer value and falls back to 92.
  for (const Case c : {Case{92.5, 93}, Case{91.5, 92}, Case{std::nan(""), 92}}) {
    library.exportOptionsValue.quality = c.quality;
    EXPECT_EQ(session.makeExportReq("/x", session.exportOptions()).jpegQuality, c.sent) << c.quality;
  }
  const ExportReq request = session.makeExportReq("/out/a.jpg", session.exportOptions());
  EXPECT_EQ(request.photoId, QStringLiteral("ffi-1"));
  EXPECT_EQ(request.recipe.value(QStringLiteral("exposure")), 0.7);
  EXPECT_EQ(request.path, QStringLiteral("/out/a.jpg"));
  EXPECT_TRUE(request.crop);
  EXPECT_TRUE(request.stamp);
  EXPECT_EQ(request.colorSpace, QStringLiteral("srgb"));
  EXPECT_FALSE(request.rawWb);

  // Options handed in win over the library's.
  exporting::ExportOptionsM given;
  given.longEdge = 1024;
  given.format = QStringLiteral("png");
  ASSERT_TRUE(exportWith(given));
  EXPECT_EQ(engine->exports.last().request.longEdge, 1024);
  EXPECT_EQ(engine->exports.last().request.format, QStringLiteral("png"));
}

TEST_F(EditSessionExportTest, EngineErrorsPassThroughAndMetadataFailuresDoNot) {
  install(photo(QStringLiteral("ffi-1")));
  const std::optional<Outcome> refused = exportWith(std::nullopt, QStringLiteral("destination is the source"));
  ASSERT_TRUE(refused);
  ASSERT_TRUE(std::holds_alternative<EngineError>(*refused));
  EXPECT_EQ(std::get<EngineError>(*refused), EngineError::engine(QStringLiteral("destination is the source")));

  // The engine "wrote" nothing, so the metadata step fails on a missing file:
  // logged, and the export still succeeds without a status or toast.
  const qsizetype statuses = library.statuses.size() + library.statusMessages.size();
  const std::optional<Outcome> written = exportWith(std::nullopt);
  ASSERT_TRUE(written);
  EXPECT_TRUE(std::holds_alternative<Done>(*written));
  EXPECT_EQ(library.statuses.size() + library.statusMessages.size(), statuses);
}

TEST_F(EditSessionExportTest, WithoutMetadataOnlyTheResolutionIsStamped) {
  const QString out = library.folder.filePath("out.jpg");
  // Stamping needs a file to work on, so a small one stands where the engine would have written
  // its own.
  QImage(8, 6, QImage::Format_RGB32).save(out, "JPEG");
  install(photo(QStringLiteral("ffi-1")));
  exporting::ExportOptionsM options;
  options.includeMetadata = false;
  options.dpi = 240;
  ASSERT_TRUE(exportWith(options));
  // QImage keeps whole dots per metre: 240 dpi is about 9448.8, stored as 9449, which comes back
  // as roughly 240.005. The tolerance of 1 covers that rounding.
  EXPECT_NEAR(QImage(out).dotsPerMeterX() * 0.0254, 240, 1);
}

}  // namespace
}  // namespace vornel::session::test
