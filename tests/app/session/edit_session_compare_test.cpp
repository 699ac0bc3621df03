/*
 * Tests comparing the edited photo with its unedited state or with a second photo, on the path
 * where rendered pixels are read back as images. A session command moves the viewport and makes
 * the engine record a read-back; the test answers, fails or holds it and checks which image the
 * session keeps. A reference takes one step more: its file must be opened, and that open answered,
 * before its read-back can follow. Where the order of answers matters, the tests answer by hand
 * instead of calling settleRenders.
 */
#include "session/viewport_state.h"
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using namespace bridge;

// The before image asks for the unedited photo: revision 0 and no edit state
// tell it apart from the canvas's own read-backs, which count up from 1.
bool isBeforeRequest(const RenderReq &request) { return request.revision == 0 && !request.editState; }

class EditSessionCompareTest : public SessionFixture {
 protected:
  // Hands out copies, so a request taken from the result stays good when the engine's list grows.
  QList<RenderReq> beforeRequests() const {
    QList<RenderReq> out;
    for (const auto &call : engine->readbacks)
      if (isBeforeRequest(call.request)) out.append(call.request);
    return out;
  }

  // Searches from the newest call back and gives null when there is none. The pointer leads into
  // the engine's list, so it must be used or copied before another read-back is recorded.
  const HeldCall<RenderReq, GradedBuffer> *lastBeforeCall() const {
    for (auto it = engine->readbacks.crbegin(); it != engine->readbacks.crend(); ++it)
      if (isBeforeRequest(it->request)) return &*it;
    return nullptr;
  }

  // Answers the read-backs asked for from index `next` on, including those
  // asked for meanwhile; before read-backs only when `withBefore`. The
  // scripted engine takes one answer per call.
  void answerReadbacksFrom(qsizetype &next, bool withBefore) {
    // Goes by index and reads the size again each time, because an answer can make the session ask
    // for more. A before read-back that is skipped lies behind `next` afterwards; the test must
    // then answer it itself.
    for (; next < engine->readbacks.size(); ++next) {
      // A copy, since the list may grow and move its entries while this call is being answered.
      const auto call = engine->readbacks[next];
      if (withBefore || !isBeforeRequest(call.request)) answerReadback(call);
    }
  }

  // Changes only the document; the tests call scheduleRender themselves. With half the frame's
  // width any x up to 0.5 stays inside: 0.3 ends at 0.8.
  void setCrop(double x) {
    EditDoc doc = session.doc();
    doc.crop = CropM{.x = x, .y = 0, .w = 0.5, .h = 0.5};
    session.setDoc(doc);
  }

  // A reference the engine opened under `id` and rendered.
  void showReference(const QString &path, const QString &id) {
    session.setReference(path);
    // The first settling lets the open be asked for, the second, after the answer, brings the
    // reference's read-back.
    settleRenders();
    ASSERT_FALSE(engine->opens.isEmpty());
    engine->opens.last().answer(photo(id));
    settleRenders();
    ASSERT_TRUE(session.referenceImage());
  }

  QString referenceFile(const QString &name) const { return library.folder.filePath(name); }
};

TEST_F(EditSessionCompareTest, ReadBackSplitRendersTheBeforeImageOncePerCropAndEdge) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  ASSERT_TRUE(session.usingReadback());
  session.toggleSplit();
  settleRenders();
  // Exposure changes neither the crop nor the edge, so five renders of the edited photo must add
  // no before request.
  for (int i = 1; i <= 5; ++i) {
    setExposure(0.2 * i);
    session.scheduleRender();
    settleRenders();
  }
  ASSERT_EQ(beforeRequests().size(), 1);
  const RenderReq before = beforeRequests()[0];
  EXPECT_EQ(before.photoId, QStringLiteral("ffi-1"));
  EXPECT_EQ(before.recipe, defaults());
  EXPECT_FALSE(before.rawWb);
  EXPECT_FALSE(before.lensCorrection);
  EXPECT_EQ(before.manualDistortion, 0);
  // The stamp is sent along switched off, not left out.
  ASSERT_TRUE(before.stamp);
  EXPECT_FALSE(before.stamp->on);
  EXPECT_EQ(before.maxEdge, session.readbackEdge());
  ASSERT_TRUE(session.beforePreviewImage());

  // A crop made outside Crop and Masks shows in the before image too.
  setCrop(0.25);
  session.scheduleRender();
  settleRenders();
  ASSERT_EQ(beforeRequests().size(), 2);
  EXPECT_EQ(beforeRequests()[1].crop, session.doc().crop);

  // Zooming past the fit view asks for a longer edge.
  const qint64 fitEdge = session.readbackEdge();
  // No scheduleRender follows: the zoom itself has to ask for the render.
  session.setZoomScale(1);
  settleRenders();
  ASSERT_EQ(beforeRequests().size(), 3);
  EXPECT_GT(beforeRequests()[2].maxEdge, fitEdge);
  EXPECT_EQ(beforeRequests()[2].maxEdge, session.readbackEdge());

  // Ending the comparison lets go of the image.
  session.toggleSplit();
  settleRenders();
  EXPECT_FALSE(session.beforePreviewImage());
}

TEST_F(EditSessionCompareTest, BeforeRequestWhileOneRunsIsServedAfterItWithTheThenCurrentCrop) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  // Starts behind the read-backs of the installation, which are already answered.
  qsizetype next = engine->readbacks.size();
  session.toggleSplit();
  const auto *first = lastBeforeCall();
  ASSERT_NE(first, nullptr);
  // Copied because the renders below add read-backs, which may move the entry the pointer leads
  // to.
  const auto firstCall = *first;

  setCrop(0.1);
  session.scheduleRender();
  setCrop(0.3);
  session.scheduleRender();
  // Both crop changes get their canvas images, yet no second before request goes out: only one
  // runs at a time.
  answerReadbacksFrom(next, false);  // the before read-back keeps running
  EXPECT_EQ(beforeRequests().size(), 1);

  // The answers differ in size, 8 × 8 here and 5 × 2 below, so the image shown at the end tells
  // which one it came from. The follow-up request takes the crop at 0.3; the one at 0.1 is
  // skipped.
  answerReadback(firstCall, 8, 8);
  EXPECT_FALSE(session.beforePreviewImage());  // the older image is never shown
  ASSERT_EQ(beforeRequests().size(), 2);
  EXPECT_EQ(beforeRequests()[1].crop, session.doc().crop);

  answerReadback(*lastBeforeCall(), 5, 2);
  ASSERT_TRUE(session.beforePreviewImage());
  EXPECT_EQ(session.beforePreviewImage()->size(), QSize(5, 2));
}

TEST_F(EditSessionCompareTest, FailedBeforeReadBackIsAskedAgainOnTheNextPass) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  qsizetype next = engine->readbacks.size();
  session.toggleBeforeAfter();
  ASSERT_NE(lastBeforeCall(), nullptr);
  lastBeforeCall()->fail(QStringLiteral("no memory"));
  answerReadbacksFrom(next, false);
  EXPECT_FALSE(session.beforePreviewImage());
  // Crop and edge are as they were, so this pass asks again only if the failed request was not
  // noted as served.
  session.scheduleRender();
  answerReadbacksFrom(next, true);
  EXPECT_EQ(beforeRequests().size(), 2);
  EXPECT_TRUE(session.beforePreviewImage());
}

// One reference photo with or without stored edits; `exposure` is what its request must carry, 0
// being the default without a sidecar.
struct ReferenceDocCase {
  const char *name;
  bool sidecar;
  double exposure;
};

class EditSessionReferenceDocTest : public EditSessionCompareTest,
                                    public ::testing::WithParamInterface<ReferenceDocCase> {};

TEST_P(EditSessionReferenceDocTest, RendersTheReferenceWithItsOwnEdits) {
  const ReferenceDocCase &c = GetParam();
  const QString path = referenceFile(QStringLiteral("ref.jpg"));
  if (c.sidecar) {
    Recipe recipe = defaults();
    recipe[QStringLiteral("exposure")] = c.exposure;
    // Saved and flushed before the reference is set, so that the edits are in place when the
    // session looks for them.
    library.store->save(EditDoc{.recipe = recipe}, std::nullopt, std::nullopt, std::nullopt, path);
    library.store->flush();
  }
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  session.setReference(path);
  // The open is asked for within setReference itself, before any render settles.
  ASSERT_EQ(engine->opens.size(), 1);
  EXPECT_EQ(engine->opens[0].request, path);
  engine->opens[0].answer(photo(QStringLiteral("ref-1")));
  settleRenders();

  const RenderReq &request = engine->readbacks.last().request;
  EXPECT_EQ(request.photoId, QStringLiteral("ref-1"));
  EXPECT_EQ(request.recipe.value(QStringLiteral("exposure")), c.exposure);
  EXPECT_FALSE(request.rawWb);
  // Revision 0 keeps the reference out of the canvas's own count, which starts at 1.
  EXPECT_EQ(request.revision, 0u);
  EXPECT_EQ(request.maxEdge, session.readbackEdge());
  EXPECT_TRUE(session.referenceImage());
  EXPECT_EQ(session.referenceName(), QStringLiteral("ref.jpg"));
}

// The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, EditSessionReferenceDocTest,
                         ::testing::Values(ReferenceDocCase{"NoSidecar", false, 0.0},
                                           ReferenceDocCase{"Sidecar", true, 1.5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditSessionCompareTest, RawReferenceWithoutStoredBalanceRendersAsShot) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  session.setReference(referenceFile(QStringLiteral("ref.NEF")));
  ASSERT_EQ(engine->opens.size(), 1);
  PhotoMeta meta = photo(QStringLiteral("ref-raw"), 6000, 4000, true);
  // As-shot and automatic balance differ in both numbers, so 4800 and 7 in the request can only be
  // the as-shot ones.
  meta.rawWhiteBalance =
      RawWhiteBalanceMetaM{.asShot = {.kelvin = 4800, .tint = 7}, .autoValue = {.kelvin = 6100, .tint = -3}};
  engine->opens[0].answer(meta);
  settleRenders();
  const RenderReq &request = engine->readbacks.last().request;
  ASSERT_EQ(request.photoId, QStringLiteral("ref-raw"));
  ASSERT_TRUE(request.rawWb);
  EXPECT_EQ(request.rawWb->mode, RawWhiteBalanceMode::AsShot);
  EXPECT_EQ(request.rawWb->kelvin, 4800);
  EXPECT_EQ(request.rawWb->tint, 7);
}

TEST_F(EditSessionCompareTest, ReferenceOfTheOpenPhotoItselfIsNeverRendered) {
  const QString path = referenceFile(QStringLiteral("self.jpg"));
  // Installing under a path is what lets the session see that the reference is the open photo.
  install(photo(QStringLiteral("ffi-1")), path);
  settleRenders();
  session.setReference(path);
  settleRenders();
  EXPECT_TRUE(engine->opens.isEmpty());
  EXPECT_FALSE(session.referenceImage());
}

TEST_F(EditSessionCompareTest, ReferenceTheEngineCannotOpenIsTriedAgainOnTheNextPass) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  session.setReference(referenceFile(QStringLiteral("broken.jpg")));
  ASSERT_EQ(engine->opens.size(), 1);
  // A failed open leaves the reference without a photo id, and that is what makes the next pass
  // try again.
  engine->opens[0].fail(QStringLiteral("cannot decode"));
  settleRenders();
  EXPECT_FALSE(session.referenceImage());
  EXPECT_FALSE(session.referencePhotoId());

  session.scheduleRender();
  settleRenders();
  // Two opens in all: the failed one and one more for this pass.
  ASSERT_EQ(engine->opens.size(), 2);
  engine->opens[1].answer(photo(QStringLiteral("ref-2")));
  settleRenders();
  EXPECT_TRUE(session.referenceImage());
}

TEST_F(EditSessionCompareTest, ReferenceChangedWhileItsOpenRunsClosesTheOpenedPhoto) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  session.setReference(referenceFile(QStringLiteral("a.jpg")));
  ASSERT_EQ(engine->opens.size(), 1);
  session.setReference(referenceFile(QStringLiteral("b.jpg")));
  settleRenders();
  // The second open does not wait for the first, which is still unanswered here.
  ASSERT_EQ(engine->opens.size(), 2);
  EXPECT_EQ(engine->opens[1].request, referenceFile(QStringLiteral("b.jpg")));

  // The engine now holds a photo nobody wants. The session must close it on arrival, or it would
  // stay open, and must not take its id for that of b.jpg.
  engine->opens[0].answer(photo(QStringLiteral("ref-a")));
  EXPECT_EQ(engine->closed, QStringList{QStringLiteral("ref-a")});
  EXPECT_FALSE(session.referencePhotoId());

  engine->opens[1].answer(photo(QStringLiteral("ref-b")));
  settleRenders();
  EXPECT_EQ(session.referencePhotoId(), QStringLiteral("ref-b"));
  EXPECT_EQ(engine->readbacks.last().request.photoId, QStringLiteral("ref-b"));
  EXPECT_TRUE(session.referenceImage());

  // Clearing closes the photo in use as well, so the list now holds both ids in the order they
  // were closed.
  session.clearReference();
  EXPECT_EQ(engine->closed, (QStringList{QStringLiteral("ref-a"), QStringLiteral("ref-b")}));
  EXPECT_FALSE(session.referenceImage());
  EXPECT_FALSE(session.viewport().showReference());
  EXPECT_EQ(session.viewport().splitFraction(), 0.5);  // the split stays, now against the before state
}

TEST_F(EditSessionCompareTest, SplitAndBeforeCommandsMoveTheViewport) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  ViewportState &view = session.viewport();

  // Before/after and split exclude each other: starting the split ends the full before view.
  session.toggleBeforeAfter();
  session.toggleSplit();
  EXPECT_FALSE(view.showBefore());
  EXPECT_EQ(view.splitFraction(), 0.5);
  // A fraction past the right edge is held at 1.
  session.setSplitFraction(1.4);
  EXPECT_EQ(view.splitFraction(), 1);
  session.toggleSplit();
  settleRenders();

  const int passes = engine->passes();
  // With the split off the fraction is -1, and moving the divider must neither switch it on nor
  // cause a render.
  session.setSplitFraction(0.3);
  EXPECT_EQ(view.splitFraction(), -1);
  EXPECT_EQ(engine->passes(), passes);

  session.toggleSplit();
  settleRenders();
  session.setSplitFraction(0.7);
  // The first begin puts 0.7 aside and sets the fraction to -1. Were the second to store again, it
  // would keep -1, and the end of the hold would bring back no split.
  session.beginBeforeHold();
  session.beginBeforeHold();  // a second begin keeps the first's split
  EXPECT_TRUE(view.showBefore());
  EXPECT_EQ(view.splitFraction(), -1);
  session.endBeforeHold();
  EXPECT_FALSE(view.showBefore());
  EXPECT_EQ(view.splitFraction(), 0.7);
}

TEST_F(EditSessionCompareTest, DividerMovesOverReadBackImagesWithoutARender) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  session.toggleSplit();
  settleRenders();
  ASSERT_TRUE(session.usingReadback());
  // Counted after settling, so that the passes which made the two images are not blamed on the
  // divider.
  const int passes = engine->passes();
  session.setSplitFraction(0.2);
  EXPECT_EQ(session.viewport().splitFraction(), 0.2);
  EXPECT_EQ(engine->passes(), passes);
}

TEST_F(EditSessionCompareTest, ReferenceCommandsKeepTheOpenedPhoto) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  ViewportState &view = session.viewport();

  const int passes = engine->passes();
  // Without a reference path there is nothing to show, so the toggle must not even cost a pass.
  session.toggleReferenceCompare();  // no reference yet
  EXPECT_FALSE(view.showReference());
  EXPECT_EQ(engine->passes(), passes);

  const QString path = referenceFile(QStringLiteral("ref.jpg"));
  showReference(path, QStringLiteral("ref-1"));
  // A QImage and its copies share one cache key until the pixels change, so an equal key later
  // means that the image was kept, not rendered again.
  const qint64 imageKey = session.referenceImage()->cacheKey();
  session.toggleReferenceCompare();
  EXPECT_FALSE(view.showReference());
  // Leaves the before view on, so that setting the reference again has to replace it with the
  // split.
  session.toggleBeforeAfter();
  settleRenders();

  session.setReference(path);
  settleRenders();
  EXPECT_TRUE(view.showReference());
  EXPECT_FALSE(view.showBefore());
  EXPECT_EQ(view.splitFraction(), 0.5);
  EXPECT_EQ(session.referencePhotoId(), QStringLiteral("ref-1"));
  ASSERT_TRUE(session.referenceImage());
  EXPECT_EQ(session.referenceImage()->cacheKey(), imageKey);
  EXPECT_EQ(engine->opens.size(), 1);
  EXPECT_TRUE(engine->closed.isEmpty());
}

TEST_F(EditSessionCompareTest, ClearingAReferenceNeverOpenedAsksNothingOfTheEngine) {
  install(photo(QStringLiteral("ffi-1")));
  settleRenders();
  session.setReference(referenceFile(QStringLiteral("ref.jpg")));
  // The open is still held, so there is no id to close yet; the photo can be closed only when the
  // late answer brings one.
  session.clearReference();
  EXPECT_TRUE(engine->closed.isEmpty());
  engine->opens[0].answer(photo(QStringLiteral("late")));  // the open ends after the clear
  EXPECT_EQ(engine->closed, QStringList{QStringLiteral("late")});
  EXPECT_FALSE(session.referencePath());
  EXPECT_FALSE(session.referenceName());
}

}  // namespace
}  // namespace vornel::session::test
