/*
 * Checks when a graded thumbnail is rendered, what its request carries and what reaches the
 * library. Installing a photo or committing a new look makes the session ask the engine for a
 * small read-back. The test answers or fails that held call, and a usable frame then arrives in
 * the library's list of stores once the event loop has run. Requests share one list with the
 * session's other read-backs, so the helpers pick them out by edge length.
 */
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using namespace bridge;
using vornel::test::runEventLoopUntil;

class EditSessionGradedThumbTest : public SessionFixture {
 protected:
  // Has to be on before a photo is installed, because the "Open" step already asks for a
  // thumbnail.
  void SetUp() override { library.keepsGradedThumbs = true; }

  // Graded thumbnails are the read-backs at 320 pixels.
  QList<RenderReq> thumbRequests() const {
    QList<RenderReq> out;
    for (const auto &call : engine->readbacks)
      if (call.request.maxEdge == EditSession::gradedThumbEdge && call.request.revision == 0) out.append(call.request);
    return out;
  }
  const HeldCall<RenderReq, GradedBuffer> &lastThumbCall() const {
    // Searches from the newest call back, since other read-backs may have been added after the
    // thumbnail's. With no match there is nothing to refer to, so it throws and the test fails.
    for (qsizetype i = engine->readbacks.size() - 1; i >= 0; --i)
      if (engine->readbacks[i].request.maxEdge == EditSession::gradedThumbEdge) return engine->readbacks[i];
    throw std::runtime_error("no graded thumbnail asked");
  }
};

TEST_F(EditSessionGradedThumbTest, OneRenderPerDocumentLook) {
  install(photo(QStringLiteral("ffi-1")));
  ASSERT_EQ(thumbRequests().size(), 1);  // the "Open" step
  answerReadback(lastThumbCall(), 32, 20);
  ASSERT_TRUE(runEventLoopUntil([&] { return !library.gradedThumbStores.isEmpty(); }, 30000));
  EXPECT_EQ(library.gradedThumbStores[0].first, *session.photoPath());
  EXPECT_EQ(library.gradedThumbStores[0].second.size(), QSize(32, 20));

  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  answerReadback(lastThumbCall());
  ASSERT_TRUE(runEventLoopUntil([&] { return library.gradedThumbStores.size() == 2; }, 30000));
  // A second step of the same look (only the mask selection differs).
  EditDoc doc = session.doc();
  // The selection makes the documents differ, so the commit adds a third step, but the picture
  // would look the same and no third render is asked.
  doc.selectedMaskIndex = 3;
  session.setDoc(doc);
  session.commit(QStringLiteral("Select"));
  EXPECT_EQ(session.history().size(), 3);
  EXPECT_EQ(thumbRequests().size(), 2);

  const RenderReq request = thumbRequests().last();
  EXPECT_EQ(request.recipe.value(QStringLiteral("exposure")), 1);
  EXPECT_FALSE(request.rawWb);
  EXPECT_FALSE(request.crop);
  EXPECT_FALSE(request.stamp);
}

TEST_F(EditSessionGradedThumbTest, ARawPhotoCarriesItsWhiteBalanceAndLens) {
  PhotoMeta raw = photo(QStringLiteral("ffi-raw"), 6000, 4000, true);
  raw.rawWhiteBalance = RawWhiteBalanceMetaM{.asShot = {.kelvin = 5200, .tint = 4},
                                             .autoValue = {.kelvin = 5400, .tint = 2},
                                             .minKelvin = 2000,
                                             .maxKelvin = 50000,
                                             .minTint = -150,
                                             .maxTint = 150};
  raw.lensCorrection = LensCorrectionMetaM{.status = QStringLiteral("matched")};
  install(raw);
  ASSERT_EQ(thumbRequests().size(), 1);
  const RenderReq request = thumbRequests()[0];
  // Checked first, because two empty values would also compare equal on the next line.
  ASSERT_TRUE(request.rawWb);
  EXPECT_EQ(request.rawWb, session.rawWhiteBalance());
  EXPECT_EQ(request.lensCorrection, session.lensPayload());
  EXPECT_EQ(request.manualDistortion, session.manualDistortionPayload());
}

TEST_F(EditSessionGradedThumbTest, FailuresAndEmptyFramesStoreNothing) {
  install(photo(QStringLiteral("ffi-1")));
  lastThumbCall().fail(QStringLiteral("gpu lost"));
  // A changed look is needed to get a second request after the failed one.
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  lastThumbCall().answer(GradedBuffer{.width = 0, .height = 0});
  // A store that must not happen can't be waited for, so the loop runs briefly to give a wrong one
  // time to show up.
  vornel::test::runEventLoopFor(30);
  EXPECT_TRUE(library.gradedThumbStores.isEmpty());
}

}  // namespace
}  // namespace vornel::session::test
