// The session on the real engine: open, read back, present into a lent
// surface, edit, undo, save, and close the photo it leaves.

#include "engine_session_fixture.h"
#include "support/image_fixtures.h"
#include "support/synthetic_dng.h"
#include "support/test_surface.h"

#include <gtest/gtest.h>

#include <QString>

namespace vornel::session::test {
namespace {

using namespace bridge;

// Red climbs by 4 per column, from 0 to 252 in column 63, while green and blue stay fixed. The 64
// in the ramp is the image width, so each row repeats it; a step of 5 would reach 315 and no
// longer fit in a byte.
QString jpegFixture() {
  vornel::test::JpegFixture jpeg;
  jpeg.width = 64;
  jpeg.height = 48;
  for (std::uint32_t i = 0; i < jpeg.width * jpeg.height; ++i)
    jpeg.samples.insert(jpeg.samples.end(), {std::uint8_t(i % 64 * 4), 120, 60});
  return writeSessionFixture("street.jpg", vornel::test::make_jpeg(jpeg));
}

using EditSessionEngineTest = EngineSessionFixture;

TEST_F(EditSessionEngineTest, JpegAndDngAreReadBackPresentedEditedSavedAndClosed) {
  ASSERT_TRUE(engine->isReady());
  ASSERT_FALSE(defaults.isEmpty());
  const QString jpeg = jpegFixture();
  const PhotoMeta first = openThroughEngine(jpeg);
  ASSERT_TRUE(waitUntil([&] { return session->previewImage().has_value() && !session->isRendering(); }));
  EXPECT_EQ(session->previewImage()->size(), QSize(64, 48));

  vornel::test::TestSurface surface;
  // The surface owns the layer, so the shared pointer gets a deleter that does nothing. The
  // surface is a local and ends with this body, before the fixture's session does, which is why
  // the layer is detached further down.
  const std::shared_ptr<void> layer(surface.layer(), [](void *) {});
  session->updateCanvasSize({64, 48});
  session->attachMetalSurface(layer, 128, 96);
  ASSERT_TRUE(waitUntil([&] { return surface.presents > 0 && !session->isRendering(); }));
  EXPECT_FALSE(session->usingReadback());

  EditDoc doc = session->doc();
  doc.recipe[QStringLiteral("exposure")] = 1;
  session->setDoc(doc);
  session->commit(QStringLiteral("Exposure"));
  // Undo steps back without dropping the step, so the sidecar should hold both steps together with
  // the default exposure.
  session->undo();
  session->detachMetalSurface();
  ASSERT_TRUE(waitUntil([&] { return !session->isRendering(); }));
  // Saves go through the store's queue, so it has to be flushed before the sidecar is read back.
  library->store->flush();
  const auto saved = library->store->load(jpeg);
  ASSERT_TRUE(saved && saved->history);
  EXPECT_EQ(saved->history->size(), 2);
  EXPECT_EQ(saved->recipe.value(QStringLiteral("exposure")), defaults.value(QStringLiteral("exposure")));

  const QString dng = writeSessionFixture("scene.dng", vornel::test::make_synthetic_dng().bytes);
  const PhotoMeta raw = openThroughEngine(dng);
  EXPECT_TRUE(raw.isRaw);
  ASSERT_TRUE(waitUntil([&] { return !session->isRendering(); }));
  ASSERT_TRUE(session->previewImage());
  EXPECT_EQ(session->previewImage()->size(), QSize(int(raw.width), int(raw.height)));
  EXPECT_TRUE(session->doc().rawWhiteBalance);

  // The first photo is gone from the engine once the second is installed.
  RenderReq stale{.photoId = first.id, .recipe = defaults, .maxEdge = 32};
  EXPECT_FALSE(engine->renderRaw(stale).result().ok());
}

TEST_F(EditSessionEngineTest, CubeFileBecomesTheLutOrIsRejectedWithTheSizeItNeeds) {
  ASSERT_TRUE(engine->isReady());
  openThroughEngine(jpegFixture());
  QByteArray cube = "TITLE \"Warm\"\nLUT_3D_SIZE 2\n";
  // Eight rows fill a table of 2 x 2 x 2 with red changing fastest: row 3 is "1 1 0.5" and row 6
  // is "0 1 0.5".
  for (int i = 0; i < 8; ++i) cube += QByteArray::number(i & 1) + ' ' + QByteArray::number(i >> 1 & 1) + " 0.5\n";
  const std::filesystem::path folder = vornel::test::scratch_dir("session_cube");
  const auto write = [&folder](const char *name, const QByteArray &bytes) {
    vornel::test::write_file((folder / name).string(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return QString::fromStdString((folder / name).string());
  };
  const QString good = write("warm.cube", cube);
  // 65 is one above the largest size that the expected message allows.
  const QString bad = write("huge.cube", "LUT_3D_SIZE 65\n0 0 0\n");

  session->setCubeFileChooser([good] { return good; });
  session->loadCubeLut();
  ASSERT_TRUE(waitUntil([&] { return session->doc().lut.has_value(); }));
  EXPECT_EQ(session->doc().lut->size, 2);
  // Eight entries of four values each, although the file gives three per row.
  EXPECT_EQ(session->doc().lut->data.size(), 32);
  EXPECT_EQ(session->doc().lutName, "warm.cube");
  EXPECT_EQ(session->history().back().label(), "Creative LUT");

  session->setCubeFileChooser([bad] { return bad; });
  session->loadCubeLut();
  // A rejected file leaves the document as it was, so the message is the one sign to wait for that
  // loading has ended.
  ASSERT_TRUE(waitUntil([&] { return !library->statusMessages.isEmpty(); }));
  EXPECT_EQ(library->statusMessages.last(),
            QString::fromUtf8("Could not parse huge.cube (need LUT_3D_SIZE 2\u201364)"));
  EXPECT_EQ(session->doc().lutName, "warm.cube");
}

}  // namespace
}  // namespace vornel::session::test
