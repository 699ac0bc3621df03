#include "session/viewport_physics.h"
#include "session/viewport_state.h"
#include "session_fixture.h"

#include <QLineF>

namespace vornel::session::test {
namespace {

using namespace bridge;

class EditSessionViewportTest : public SessionFixture {
 protected:
  // A photo whose fit scale on a 1000 × 800 canvas (one pixel per point) is
  // `fit`: the fitted width is 960 points.
  void openWithFitScale(double fit) {
    session.updateCanvasSize({1000, 800});
    install(photo(QStringLiteral("ffi-1"), qint64(960 / fit), qint64(640 / fit)));
    ASSERT_DOUBLE_EQ(session.viewportFitScale(), fit);
  }
  double zoom() const { return session.viewport().zoomScale(); }
};

TEST_F(EditSessionViewportTest, FitScaleCountsSurfacePixels) {
  openWithFitScale(0.25);
  attach({1000, 800}, 2000, 1600);
  EXPECT_DOUBLE_EQ(session.viewportFitScale(), 0.5);
}

// Actual size is one display pixel per pixel of the picture shown, as an
// export at full size has it, however the photo is cropped or turned, on a
// display of two pixels per point; the percentage, the steps and the fit
// measure the same picture, and the canvas mapping places it at that scale.
TEST_F(EditSessionViewportTest, ActualSizeIsOnePixelPerPixelOfThePictureShown) {
  struct Case {
    const char *name;
    CropM crop;
    QSize picture;
  };
  const Case cases[] = {
      {"whole", CropM{}, {3000, 2000}},
      {"cropped by a fifth", CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8}, {2400, 1600}},
      {"turned and cropped", CropM{.x = 0.1, .y = 0.2, .w = 0.5, .h = 0.7, .rotateQuarters = 1}, {1000, 2100}},
      {"straightened", CropM{.x = 0.12, .y = 0.12, .w = 0.76, .h = 0.76, .angle = 6}, {2280, 1520}},
  };
  attach({1000, 800}, 2000, 1600);
  install(photo(QStringLiteral("ffi-1"), 3000, 2000));
  // Display pixels per picture pixel, as the canvas lays the picture out.
  const auto shownScale = [&] {
    return 2 * session.canvasMap({1000, 800}).rect().width() / session.shownPictureSize().width();
  };
  for (const Case &c : cases) {
    session.setCrop(c.crop);
    session.zoomFit();
    EXPECT_EQ(session.shownPictureSize(), c.picture) << c.name;
    EXPECT_NEAR(session.actualViewportScale(), shownScale(), 1e-9) << c.name;
    session.zoomActual();
    EXPECT_NEAR(shownScale(), 1, 1e-9) << c.name;
    EXPECT_NEAR(session.actualViewportScale(), 1, 1e-9) << c.name;
    session.zoomIn();
    EXPECT_NEAR(shownScale(), 2, 1e-9) << c.name;
    session.zoomOut();
    EXPECT_NEAR(shownScale(), 1, 1e-9) << c.name;
  }
}

// At actual size and twice it, every pixel of the picture lies on whole
// display pixels, where the canvas maps it and where the engine draws it,
// on canvases whose centre falls between pixels, after a zoom about a point
// off the centre, cropped between pixels or not; and what is read back is
// the picture at full size, in a small window as in a large one.
TEST_F(EditSessionViewportTest, ActualSizeDrawsThePicturesOwnPixelsOnWholeDisplayPixels) {
  struct Canvas {
    QSizeF points;
    double ratio;
  };
  const Canvas canvases[] = {{{1001, 801}, 1}, {{1899, 1151}, 1}, {{640.5, 480.5}, 2}};
  struct Framing {
    const char *name;
    CropM crop;
  };
  const Framing framings[] = {
      {"whole", CropM{}},
      {"cropped between pixels", CropM{.x = 0.10001, .y = 0.0999, .w = 0.80002, .h = 0.79986}},
      {"turned and cropped", CropM{.x = 0.1203, .y = 0.0501, .w = 0.6007, .h = 0.8499, .rotateQuarters = 1}},
  };
  attach({1000, 800}, 1000, 800);
  install(photo(QStringLiteral("ffi-1"), 6000, 4000));
  const auto whole = [](double value) { return std::abs(value - std::round(value)) < 1e-6; };
  for (const Canvas &canvas : canvases) {
    const QSizeF pixels = canvas.points * canvas.ratio;
    session.updateCanvasSize(canvas.points);
    session.onMetalViewResize(pixels);
    for (const Framing &framing : framings) {
      SCOPED_TRACE(::testing::Message() << framing.name << " on " << pixels.width() << "x" << pixels.height());
      session.setCrop(framing.crop);
      session.zoomFit();
      session.setCanvasCursor(QPointF(canvas.points.width() / 3 + 0.3, canvas.points.height() / 3 + 0.7));
      for (const int scale : {1, 2}) {
        if (scale == 1)
          session.zoomActual();
        else
          session.zoomIn();
        settleRenders();
        const QSize picture = session.shownPictureSize();
        const QRectF rect = session.canvasMap(canvas.points).rect();
        EXPECT_TRUE(whole(rect.left() * canvas.ratio)) << rect.left();
        EXPECT_TRUE(whole(rect.top() * canvas.ratio)) << rect.top();
        EXPECT_NEAR(rect.width() * canvas.ratio, scale * picture.width(), 1e-6);
        if (framing.crop.isIdentity()) {
          const PresentReq &present = engine->presents.last().request;
          ASSERT_TRUE(present.scale && present.panX && present.panY);
          EXPECT_NEAR(*present.scale, scale, 1e-9);
          EXPECT_TRUE(whole(pixels.width() / 2 + *present.panX - scale * picture.width() / 2.0)) << *present.panX;
          EXPECT_TRUE(whole(pixels.height() / 2 + *present.panY - scale * picture.height() / 2.0)) << *present.panY;
        } else {
          ASSERT_TRUE(session.usingReadback());
          EXPECT_GE(engine->readbacks.last().request.maxEdge, std::max(picture.width(), picture.height()));
        }
      }
    }
  }
}

// The part of the picture the canvas shows, in its pixels.
QRect canvasPartOfPicture(const EditSession &session, QSizeF canvas) {
  const QSize picture = session.shownPictureSize();
  const QRectF placed = session.canvasMap(canvas).rect();
  const double across = picture.width() / placed.width(), down = picture.height() / placed.height();
  return QRectF(-placed.left() * across, -placed.top() * down, canvas.width() * across, canvas.height() * down)
      .toAlignedRect()
      .intersected(QRect(QPoint(), picture));
}

// From actual size up a cropped or turned 48 MP photo is read back at full
// size but only around what the window shows: all of that, and no more
// than a quarter of the window past each edge, in a small and a full-HD
// window, at 100 % and 200 %, centred and panned into a corner.
TEST_F(EditSessionViewportTest, ActualSizeReadsBackWhatTheWindowShowsAndAMarginForPanning) {
  struct Canvas {
    QSizeF points;
    double ratio;
  };
  const Canvas canvases[] = {{{801, 601}, 1}, {{1920, 1080}, 1}, {{640.5, 400.5}, 2}};
  const CropM framings[] = {
      CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8},
      CropM{.x = 0.1203, .y = 0.0501, .w = 0.6007, .h = 0.8499, .rotateQuarters = 1},
      CropM{.x = 0.12, .y = 0.12, .w = 0.76, .h = 0.76, .angle = 3, .rotateQuarters = 3},
  };
  attach({1000, 800}, 1000, 800);
  install(photo(QStringLiteral("ffi-1"), 8000, 6000));
  for (const Canvas &canvas : canvases) {
    const QSizeF pixels = canvas.points * canvas.ratio;
    session.updateCanvasSize(canvas.points);
    session.onMetalViewResize(pixels);
    for (const CropM &framing : framings) {
      session.setCrop(framing);
      session.zoomFit();
      for (const int scale : {1, 2}) {
        if (scale == 1)
          session.zoomActual();
        else
          session.zoomIn();
        for (const QPointF pan : {QPointF(), QPointF(1e5, -1e5)}) {
          SCOPED_TRACE(::testing::Message() << pixels.width() << "x" << pixels.height() << " turned "
                                            << int(framing.rotateQuarters) << " at " << scale << " panned " << pan.x());
          session.panViewport(pan, false);
          session.settleViewportPan();
          session.scheduleRender();
          settleRenders();
          const RenderReq &asked = engine->readbacks.last().request;
          const QSize picture = session.shownPictureSize();
          EXPECT_GE(asked.maxEdge, std::max(picture.width(), picture.height()));
          ASSERT_TRUE(asked.region);
          const QRect shown = canvasPartOfPicture(session, canvas.points);
          EXPECT_TRUE(asked.region->contains(shown)) << shown.x() << "," << shown.y();
          const QSize window = (pixels / scale).toSize();
          EXPECT_LE(asked.region->width(), 1.5 * window.width() + 2);
          EXPECT_LE(asked.region->height(), 1.5 * window.height() + 2);
        }
      }
    }
  }
}

// The part read back holds a pan that stays within its margin: nothing more
// is asked of the engine until the pan goes past it; the part is placed
// where it lies in the picture.
TEST_F(EditSessionViewportTest, APanWithinThePartReadBackAsksForNoOther) {
  attach({1000, 800}, 1000, 800);
  install(photo(QStringLiteral("ffi-1"), 8000, 6000));
  session.setCrop(CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8});
  session.zoomActual();
  settleRenders();
  // The next read-back answered with the part it asks for, as the engine does.
  session.scheduleRender();
  ASSERT_FALSE(engine->readbacks.isEmpty());
  const auto &call = engine->readbacks.last();
  ASSERT_TRUE(call.request.region);
  const QRect part = *call.request.region;
  call.answer(GradedBuffer{.revision = wrappedRevision(call.request.revision),
                           .width = part.width(),
                           .height = part.height(),
                           .rgbaData = QByteArray(4 * part.width() * part.height(), char(0x80)),
                           .picture = session.shownPictureSize(),
                           .origin = part.topLeft()});
  ASSERT_FALSE(session.isRendering());
  ASSERT_TRUE(session.previewImage());
  const QRect held = *engine->readbacks.last().request.region;
  EXPECT_EQ(session.previewImage()->offset(), held.topLeft());
  EXPECT_EQ(session.previewPictureSize(), session.shownPictureSize());
  EXPECT_FALSE(session.currentReadbackImage());
  const qsizetype asked = engine->readbacks.size();
  session.panViewport({100, 60}, false);
  EXPECT_EQ(engine->readbacks.size(), asked);
  session.panViewport({500, 0}, false);
  ASSERT_EQ(engine->readbacks.size(), asked + 1);
  EXPECT_NE(engine->readbacks.last().request.region, held);
}

TEST_F(EditSessionViewportTest, ZoomStepsOnALargePhoto) {
  openWithFitScale(0.25);
  session.zoomIn();
  EXPECT_DOUBLE_EQ(zoom(), 2);
  session.zoomActual();
  EXPECT_DOUBLE_EQ(zoom(), 4);
  for (int i = 0; i < 10; ++i) session.zoomIn();
  EXPECT_DOUBLE_EQ(zoom(), 32);
}

TEST_F(EditSessionViewportTest, ZoomOutOnASmallPhotoStopsAtActualSizeThenFits) {
  openWithFitScale(2);
  session.zoomOut();
  EXPECT_DOUBLE_EQ(zoom(), 0.5);
  session.zoomOut();
  EXPECT_DOUBLE_EQ(zoom(), 0);
}

TEST_F(EditSessionViewportTest, ZoomControlValues) {
  openWithFitScale(0.25);
  struct Case {
    double asked, stored;
  };
  const Case cases[] = {{3, 3}, {0, 0}, {2, 2}, {-1, 0}, {0.01, 0.05}, {1000, 32}};
  for (const Case &c : cases) {
    session.setZoomScale(c.asked);
    EXPECT_DOUBLE_EQ(zoom(), c.stored) << c.asked;
  }
}

TEST_F(EditSessionViewportTest, ZoomCommandsAreMarkedAsAnimatedButStoredAtOnce) {
  openWithFitScale(0.25);
  bool animated = false;
  QObject::connect(&session.viewport(), &ViewportState::zoomScaleChanged,
                   [&] { animated = session.viewport().changeIsAnimated(); });
  session.zoomIn();
  EXPECT_TRUE(animated);
  session.setZoomScale(3);
  EXPECT_FALSE(animated);
}

TEST_F(EditSessionViewportTest, PanAtFitDoesNothing) {
  openWithFitScale(0.25);
  const int passes = engine->passes();
  session.panViewport({30, 30}, true);
  EXPECT_EQ(session.viewport().panOffset(), QPointF(0, 0));
  EXPECT_EQ(engine->passes(), passes);
}

TEST_F(EditSessionViewportTest, StalePanAtFitSettlesWithOneFullRender) {
  openWithFitScale(0.25);
  settleRenders();
  session.viewport().setZoomAndPan(0, {12, 0});
  const int passes = engine->passes();
  session.settleViewportPan();
  EXPECT_EQ(session.viewport().panOffset(), QPointF(0, 0));
  EXPECT_EQ(engine->passes(), passes + 1);
  session.settleViewportPan();
  EXPECT_EQ(engine->passes(), passes + 1);
}

TEST_F(EditSessionViewportTest, DragPastTheLimitRubberBandsAndSettlesInside) {
  openWithFitScale(0.25);
  session.setZoomScale(2);
  // At zoom 2 the 960 × 640 fit overhangs the 1000-point canvas by 460 on
  // each side: panned that far its edge meets the canvas's.
  session.panViewport({600, 0}, true);
  const double banded = session.viewport().panOffset().x();
  EXPECT_GT(banded, 460);
  EXPECT_LT(banded, 600);
  session.settleViewportPan();
  EXPECT_DOUBLE_EQ(session.viewport().panOffset().x(), 460);
  EXPECT_DOUBLE_EQ(session.viewport().panOffset().y(), 0);
}

// Turned a quarter, the photo shows as a portrait picture: a pan stops at
// that picture's edges, not at those of the photo laid out unturned.
TEST_F(EditSessionViewportTest, APanStopsAtTheEdgesOfThePictureShown) {
  openWithFitScale(0.25);
  session.rotateQuarter(1);
  session.setZoomScale(2);
  session.panViewport({2000, 2000}, false);
  const QPointF limits = ViewportPhysics::panLimits(2560, 3840, {1000, 800}, session.displayInset(), 2);
  EXPECT_NEAR(session.viewport().panOffset().x(), limits.x(), 1e-9);
  EXPECT_NEAR(session.viewport().panOffset().y(), limits.y(), 1e-9);
  EXPECT_GT(limits.y(), 300);
}

TEST_F(EditSessionViewportTest, ToolsAndArming) {
  session.go(EditorDestination::Crop);
  session.togglePresets();
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Presets);
  session.togglePresets();
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Crop);

  session.go(EditorDestination::Edit);
  session.arm(CanvasArm::MaskColorPick);
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Masks);
  EXPECT_TRUE(session.viewport().maskColorPickActive());
  session.go(EditorDestination::Heal);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);

  session.arm(CanvasArm::WbPick);
  session.go(EditorDestination::Edit);
  EXPECT_TRUE(session.viewport().wbPickActive());
  session.toggleArm(CanvasArm::WbPick);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);
}

// Crop and Masks show the whole photo, the other tools the cropped picture:
// their fits differ, and a chosen scale stays that scale of the photo's
// pixels from tool to tool, about the same point of the photo, while fit
// stays fit. What a reader of the zoom sees during the switch belongs to the
// tool switched to.
TEST_F(EditSessionViewportTest, SwitchingToolsKeepsTheChosenScaleOfThePhotosPixels) {
  attach({1000, 800}, 2000, 1600);
  install(photo(QStringLiteral("ffi-1"), 3000, 2000));
  session.setCrop(CropM{.x = 0.1, .y = 0.2, .w = 0.6, .h = 0.5, .rotateQuarters = 1});
  const QPointF middle(500, 400);
  const EditorDestination tour[] = {EditorDestination::Masks, EditorDestination::Heal,  EditorDestination::Crop,
                                    EditorDestination::Heal,  EditorDestination::Masks, EditorDestination::Edit};
  for (const double scale : {0.0, 2.0, 8.0}) {
    SCOPED_TRACE(scale);
    session.go(EditorDestination::Edit);
    session.setZoomScale(scale / session.viewportFitScale());
    session.panViewport({-120, 80}, false);
    QStringList spoken;
    const QMetaObject::Connection listening =
        QObject::connect(&session.viewport(), &ViewportState::zoomScaleChanged, &session,
                         [&] { spoken.append(session.canvasAccessibilityValue()); });
    for (const EditorDestination destination : tour) {
      SCOPED_TRACE(int(destination));
      const QPointF atMiddle = session.canvasMap({1000, 800}).frameAt(middle);
      session.go(destination);
      if (scale == 0) {
        EXPECT_EQ(zoom(), 0);
        continue;
      }
      EXPECT_NEAR(session.actualViewportScale(), scale, 1e-9);
      EXPECT_LT(QLineF(session.canvasMap({1000, 800}).canvasAt(atMiddle), middle).length(), 0.5);
    }
    QObject::disconnect(listening);
    for (const QString &value : spoken)
      EXPECT_TRUE(value.startsWith(QStringLiteral("Zoom %1 percent").arg(scale * 100))) << value.toStdString();
  }
}

// A window maximized, restored, resized or moved to a screen of another
// density changes the fit: a chosen scale stays that scale of the photo's
// pixels, about the point of the photo at the canvas's centre, at every
// step (the canvas reports its points and then its pixels, as it does on a
// resize), and fit stays fit. Readers of the zoom never hear another scale.
TEST_F(EditSessionViewportTest, AResizeKeepsTheChosenScaleOfThePhotosPixels) {
  struct Canvas {
    const char *name;
    QSizeF points;
    double ratio;
  };
  const Canvas tour[] = {
      {"maximized", {1900, 1150}, 1},    {"restored", {1000, 800}, 1},      {"narrowed", {640, 900}, 1},
      {"on a 2x screen", {640, 900}, 2}, {"resized there", {1280, 700}, 2}, {"back", {1000, 800}, 1},
  };
  attach({1000, 800}, 1000, 800);
  install(photo(QStringLiteral("ffi-1"), 6000, 4000));
  session.setCrop(CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.7});
  for (const double scale : {0.0, 1.0, 2.0}) {
    SCOPED_TRACE(scale);
    session.updateCanvasSize({1000, 800});
    session.onMetalViewResize({1000, 800});
    session.zoomFit();
    if (scale > 0) session.setZoomScale(scale / session.viewportFitScale());
    session.panViewport({-150, 90}, false);
    QStringList spoken;
    const QMetaObject::Connection listening =
        QObject::connect(&session.viewport(), &ViewportState::zoomScaleChanged, &session,
                         [&] { spoken.append(session.canvasAccessibilityValue()); });
    for (const Canvas &canvas : tour) {
      SCOPED_TRACE(canvas.name);
      const QSizeF before = session.canvasLogicalSize();
      const QPointF atCentre = session.canvasMap(before).frameAt(QPointF(before.width() / 2, before.height() / 2));
      session.updateCanvasSize(canvas.points);
      session.onMetalViewResize(canvas.points * canvas.ratio);
      if (scale == 0) {
        EXPECT_EQ(zoom(), 0);
        continue;
      }
      EXPECT_NEAR(session.actualViewportScale(), scale, 1e-9);
      // Display pixels per picture pixel, as the canvas lays the picture out.
      EXPECT_NEAR(canvas.ratio * session.canvasMap(canvas.points).rect().width() / session.shownPictureSize().width(),
                  scale, 1e-9);
      const QPointF centre(canvas.points.width() / 2, canvas.points.height() / 2);
      EXPECT_LT(QLineF(session.canvasMap(canvas.points).canvasAt(atCentre), centre).length(), 0.5);
    }
    QObject::disconnect(listening);
    for (const QString &value : spoken)
      EXPECT_TRUE(value.startsWith(QStringLiteral("Zoom %1 percent").arg(scale * 100))) << value.toStdString();
  }
}

TEST_F(EditSessionViewportTest, TemporaryActualSizeRestoresTheViewUnclamped) {
  openWithFitScale(0.25);
  session.viewport().setZoomAndPan(2, {700, 0});  // beyond the limit, as a drag may leave it
  session.beginTemporaryActual(QPointF(100, 100));
  EXPECT_DOUBLE_EQ(zoom(), 4);
  session.beginTemporaryActual(std::nullopt);  // a second hold keeps the first stash
  session.endTemporaryActual();
  EXPECT_DOUBLE_EQ(zoom(), 2);
  EXPECT_EQ(session.viewport().panOffset(), QPointF(700, 0));

  session.setZoomScale(4);
  session.beginTemporaryActual(std::nullopt);  // already at 100 %
  session.setZoomScale(3);
  session.endTemporaryActual();
  EXPECT_DOUBLE_EQ(zoom(), 3);
}

TEST_F(EditSessionViewportTest, AccessibilityValueDescribesZoomAndPan) {
  openWithFitScale(0.25);
  EXPECT_EQ(session.canvasAccessibilityValue(), QStringLiteral("Zoom Fit, centered"));
  session.viewport().setZoomAndPan(8, {-35.4, 11.6});
  EXPECT_EQ(session.canvasAccessibilityValue(), QStringLiteral("Zoom 200 percent, pan -35, 12"));
}

}  // namespace
}  // namespace vornel::session::test
