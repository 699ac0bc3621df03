// The canvas in a real window on the real engine: the photo shows, follows
// edits and the pixel ratio; keys, drags, pinches and the accessibility
// texts reach the session.

#include "bridge/shared_engine.h"
#include "develop_test_app.h"
#include "develop/readback_arrangement.h"
#include "develop/views/metal_canvas_view.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "support/image_fixtures.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>

namespace vornel::develop {
namespace {

using namespace bridge;
using session::CanvasArm;
using session::CanvasNudgeDirection;
using session::EditSession;

constexpr int kWait = 30000;

// 64 × 32: left half red, right half blue.
QString redBlueJpeg() {
  vornel::test::JpegFixture jpeg;
  jpeg.width = 64;
  jpeg.height = 32;
  for (std::uint32_t y = 0; y < jpeg.height; ++y)
    for (std::uint32_t x = 0; x < jpeg.width; ++x)
      jpeg.samples.insert(jpeg.samples.end(), x < 32 ? std::initializer_list<std::uint8_t>{230, 20, 20}
                                                     : std::initializer_list<std::uint8_t>{20, 20, 230});
  const auto path = vornel::test::scratch_dir("develop_canvas") / "red_blue.jpg";
  vornel::test::write_file(path.string(), vornel::test::make_jpeg(jpeg));
  return QString::fromStdString(path.string());
}

// 90 × 60 grey pixels, black and white in turn along rows and columns.
QString checkerPng() {
  vornel::test::PngFixture png;
  png.width = 900;
  png.height = 600;
  png.color_type = 0;
  for (std::uint32_t y = 0; y < png.height; ++y)
    for (std::uint32_t x = 0; x < png.width; ++x) png.samples.push_back((x + y) % 2 == 0 ? 0 : 255);
  const auto path = vornel::test::scratch_dir("develop_canvas") / "checker.png";
  vornel::test::write_file(path.string(), vornel::test::make_png(png));
  return QString::fromStdString(path.string());
}

// The 1-pixel checker seen on screen where the picture is `placed`, each of
// its pixels a `scale` × `scale` square of pure black or white beside
// squares of the other colour.
void expectCheckerOnWholePixels(const QImage &shot, QRectF placed, int scale) {
  // The picture lies on whole pixels, within rounding.
  const QPoint origin = placed.topLeft().toPoint();
  const QRect inside = placed.toRect().intersected(shot.rect());
  const auto parity = [&](QPoint at) { return ((at.x() - origin.x()) / scale + (at.y() - origin.y()) / scale) % 2; };
  const QRgb first = shot.pixel(inside.topLeft());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb seen = shot.pixel(x, y);
      ASSERT_TRUE(qRed(seen) == 0 || qRed(seen) == 255) << x << "," << y << ": " << qRed(seen);
      ASSERT_EQ(qRed(seen) == qRed(first), parity({x, y}) == parity(inside.topLeft())) << x << "," << y;
    }
  }
}

class MetalCanvasViewTest : public ::testing::Test {
 protected:
  MetalCanvasViewTest() {
    test::ensureDevelopApplication();
    engine = std::make_shared<SharedEngine>();
    const auto specs = engine->paramSpecs();
    defaults = specs ? specs->defaultRecipe : Recipe{};
    session = std::make_unique<EditSession>(engine, defaults);
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    canvas = new MetalCanvasView(*session, window.get());
    layout->addWidget(canvas);
    window->resize(400, 300);
  }
  ~MetalCanvasViewTest() override {
    window.reset();
    session.reset();
  }

  bool waitUntil(const std::function<bool()> &condition) { return vornel::test::runEventLoopUntil(condition, kWait); }

  void showAndOpen(const QString &path = redBlueJpeg()) {
    window->show();
    ASSERT_TRUE(waitUntil([&] { return session->metalSurfaceAttached(); }));
    session->beginOpen(path);
    const EngineResult<PhotoMeta> meta = engine->open(path).result();
    ASSERT_TRUE(meta.ok());
    session->loadPhoto(meta.value(), path, {});
    ASSERT_TRUE(waitForFrame());
  }

  bool waitForFrame() {
    return waitUntil([&] {
      bool framed = false;
      canvas->surface()->withFrame([&](const CanvasSurface::Frame &frame) { framed = frame.pixels != nullptr; });
      return framed && !session->isRendering();
    });
  }

  // The canvas's picture covers it as it now is: a frame presented at its
  // size, or a part read back that holds what it shows.
  bool showsTheWholeCanvas() {
    if (session->usingReadback()) {
      const std::optional<QImage> &held = session->previewImage();
      return held && session->readbackCoversView(*held, session->previewPictureSize());
    }
    QSize framed;
    canvas->surface()->withFrame([&](const CanvasSurface::Frame &frame) { framed = {frame.width, frame.height}; });
    return framed == canvas->pixelSize();
  }

  QColor shownAt(double fx, double fy) {
    QApplication::processEvents();
    const QImage shot = canvas->grab().toImage();
    return shot.pixelColor(int(fx * (shot.width() - 1)), int(fy * (shot.height() - 1)));
  }

  std::shared_ptr<SharedEngine> engine;
  Recipe defaults;
  std::unique_ptr<EditSession> session;
  std::unique_ptr<QWidget> window;
  MetalCanvasView *canvas = nullptr;
};

TEST_F(MetalCanvasViewTest, ShowsThePhotoAndFollowsEdits) {
  showAndOpen();
  EXPECT_EQ(canvas->surface()->configuredSize(), canvas->size() * canvas->devicePixelRatioF());
  const QColor left = shownAt(0.3, 0.5), right = shownAt(0.7, 0.5), corner = shownAt(0.01, 0.02);
  EXPECT_GT(left.red(), 150);
  EXPECT_LT(left.blue(), 100);
  EXPECT_GT(right.blue(), 150);
  EXPECT_LT(right.red(), 100);
  EXPECT_EQ(corner, QColor(0x0e, 0x0e, 0x0e));  // the surround outside the fitted photo

  EditDoc doc = session->doc();
  doc.recipe[QStringLiteral("saturation")] = -1;
  session->setDoc(doc);
  session->scheduleRender();
  ASSERT_TRUE(waitForFrame());
  for (const QColor grey : {shownAt(0.3, 0.5), shownAt(0.7, 0.5)}) {
    EXPECT_LT(std::abs(grey.red() - grey.blue()), 20);
    EXPECT_LT(std::abs(grey.red() - grey.green()), 20);
  }
}

TEST_F(MetalCanvasViewTest, HoldingZShowsActualPixelsUntilReleasedOrFocusLeaves) {
  showAndOpen();
  const double actual = 1 / session->viewportFitScale();
  struct Case {
    const char *name;
    Qt::KeyboardModifiers pressModifiers;
    bool starts;
  };
  const Case cases[] = {{"bare", Qt::NoModifier, true},
                        {"shift", Qt::ShiftModifier, true},
                        {"ctrl", Qt::ControlModifier, false},
                        {"alt", Qt::AltModifier, false},
                        {"meta", Qt::MetaModifier, false}};
  for (const Case &c : cases) {
    QTest::keyPress(canvas, Qt::Key_Z, c.pressModifiers);
    EXPECT_EQ(session->viewport().zoomScale() == actual, c.starts) << c.name;
    QTest::keyRelease(canvas, Qt::Key_Z, c.pressModifiers);
    EXPECT_EQ(session->viewport().zoomScale(), 0) << c.name;
  }

  // Released with Ctrl pressed meanwhile: the hold still ends.
  QTest::keyPress(canvas, Qt::Key_Z);
  QTest::keyRelease(canvas, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(session->viewport().zoomScale(), 0);

  QTest::keyPress(canvas, Qt::Key_Z);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(canvas, &focusOut);
  EXPECT_EQ(session->viewport().zoomScale(), 0);
}

TEST_F(MetalCanvasViewTest, EscapeDisarmsThenLeavesTheTool) {
  window->show();
  session->arm(CanvasArm::WbPick);
  QTest::keyClick(canvas, Qt::Key_Escape);
  EXPECT_EQ(session->viewport().arm(), CanvasArm::None);
  EXPECT_EQ(session->viewport().destination(), EditorDestination::Edit);

  session->go(EditorDestination::Crop);
  QTest::keyClick(canvas, Qt::Key_Escape);
  EXPECT_EQ(session->viewport().destination(), EditorDestination::Edit);

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(canvas, &escape);
  EXPECT_FALSE(escape.isAccepted());  // nothing to leave: it goes on to the window
}

TEST_F(MetalCanvasViewTest, ArrowsGoToTheCanvasOnlyWhileItHasSomethingToMove) {
  showAndOpen();
  QAction previous(window.get());
  previous.setShortcut(Qt::Key_Left);
  previous.setShortcutContext(Qt::WindowShortcut);
  window->addAction(&previous);
  int triggered = 0;
  QObject::connect(&previous, &QAction::triggered, [&] { ++triggered; });
  QList<std::pair<CanvasNudgeDirection, Qt::KeyboardModifiers>> nudges;
  QObject::connect(canvas, &MetalCanvasView::canvasNudge, [&](CanvasNudgeDirection d, Qt::KeyboardModifiers m) {
    nudges.append({d, m});
  });
  window->activateWindow();
  canvas->setFocus();

  QTest::keyClick(canvas, Qt::Key_Left);  // Edit at fit: the menu's
  EXPECT_EQ(triggered, 1);
  EXPECT_TRUE(nudges.isEmpty());

  session->go(EditorDestination::Crop);
  QTest::keyClick(canvas, Qt::Key_Left);
  EXPECT_EQ(triggered, 1);
  ASSERT_EQ(nudges.size(), 1);

  session->go(EditorDestination::Edit);
  session->setZoomScale(2);
  QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(triggered, 1);
  ASSERT_EQ(nudges.size(), 2);
  EXPECT_EQ(nudges[1].first, CanvasNudgeDirection::Left);
  EXPECT_TRUE(nudges[1].second & Qt::ShiftModifier);
}

TEST_F(MetalCanvasViewTest, DragPansPinchZoomsAndLeavingClearsTheCursor) {
  // Small enough that the 64-pixel photo can be zoomed four times past fit.
  window->resize(100, 80);
  showAndOpen();
  session->setZoomScale(4);
  ASSERT_EQ(session->viewport().zoomScale(), 4);
  const QPointF before = session->viewport().panOffset();
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(50, 40));
  QTest::mouseMove(canvas, QPoint(70, 30));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(70, 30));
  // The pan is applied on a later turn.
  waitUntil([&] { return session->viewport().panOffset() != before; });
  EXPECT_EQ(session->viewport().panOffset() - before, QPointF(20, -10));

  const double zoom = session->viewport().zoomScale();
  for (int i = 0; i < 2; ++i) {
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(50, 40),
                              QPointF(50, 40), canvas->mapToGlobal(QPointF(50, 40)), 0.1, QPointF());
    QApplication::sendEvent(canvas, &pinch);
  }
  waitUntil([&] { return session->viewport().zoomScale() > zoom * 1.1 * 1.05; });
  vornel::test::runEventLoopFor(50);                                     // and no further
  EXPECT_NEAR(session->viewport().zoomScale(), zoom * 1.1 * 1.1, 1e-9);  // each event only its own change

  session->go(EditorDestination::Crop);
  const QPointF held = session->viewport().panOffset();
  QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(50, 40));
  QTest::mouseMove(canvas, QPoint(80, 40));
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(80, 40));
  vornel::test::runEventLoopFor(50);
  EXPECT_EQ(session->viewport().panOffset(), held);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(canvas, &leave);
  session->viewport().setZoomAndPan(0, {});
  session->go(EditorDestination::Edit);
  session->zoomIn();  // anchored at the canvas centre once the cursor is gone
  EXPECT_EQ(session->viewport().panOffset(), QPointF(0, 0));
}

TEST_F(MetalCanvasViewTest, AccessibilityTexts) {
  window->show();
  QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(canvas);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Grouping);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Photo canvas"));
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Zoom Fit, centered"));
  EXPECT_TRUE(accessible->text(QAccessible::Help).contains(QStringLiteral("Ctrl plus and minus zoom")));
}

TEST_F(MetalCanvasViewTest, TinyCanvasesWaitForARealSize) {
  window.reset();
  auto *tiny = new MetalCanvasView(*session);
  std::unique_ptr<QWidget> owner(tiny);
  tiny->setMinimumSize(1, 1);
  tiny->resize(1, 1);
  tiny->show();
  vornel::test::runEventLoopFor(100);
  if (tiny->devicePixelRatioF() == 1) {
    EXPECT_FALSE(session->metalSurfaceAttached());
  }
  tiny->resize(2, 2);
  ASSERT_TRUE(waitUntil([&] { return session->metalSurfaceAttached(); }));
  tiny->resize(300, 200);
  ASSERT_TRUE(waitUntil([&] { return tiny->surface()->configuredSize() == tiny->pixelSize(); }));
}

}  // namespace
}  // namespace vornel::develop

namespace vornel::develop {
namespace {

TEST_F(MetalCanvasViewTest, ReadBackShowsTheEditedImageFittedInTheSurround) {
  showAndOpen();
  canvas->setSurround(QColor(0x1c, 0x1c, 0x1c));
  // The middle square of the photo: red on the left, blue on the right. A
  // crop outside the Crop tool is read back.
  EditDoc doc = session->doc();
  doc.crop.x = 0.25;
  doc.crop.w = 0.5;
  session->setDoc(doc);
  session->scheduleRender();
  ASSERT_TRUE(
      waitUntil([&] { return session->usingReadback() && session->previewImage() && !session->isRendering(); }));
  QApplication::processEvents();
  // 400 × 300 less the 16-point inset: the square is 268 wide from x 66.
  const QImage shot = canvas->grab().toImage();
  const QColor left = shot.pixelColor(100, 150), right = shot.pixelColor(300, 150);
  EXPECT_GT(left.red(), 150);
  EXPECT_LT(left.blue(), 100);
  EXPECT_GT(right.blue(), 150);
  EXPECT_LT(right.red(), 100);
  for (const QPoint surround : {QPoint(30, 150), QPoint(370, 150), QPoint(5, 5)})
    EXPECT_EQ(shot.pixelColor(surround), QColor(0x1c, 0x1c, 0x1c)) << surround.x();
}

// Ctrl+1 and Ctrl+= on a 1-pixel checker larger than the canvas, in a
// canvas whose centre falls between pixels, zoomed about a point off the
// centre and then panned into a corner: the picture on screen is the
// photo's own pixels, each on whole screen pixels and pure black or white,
// presented whole or read back (only the part around the window) cropped
// between pixels and turned, and it fills the canvas to its edges.
TEST_F(MetalCanvasViewTest, ActualSizeShowsEachPixelOfThePhotoOnWholeScreenPixels) {
  window->resize(401, 301);
  showAndOpen(checkerPng());
  struct Case {
    const char *name;
    CropM crop;
  };
  const Case cases[] = {
      {"whole", CropM{}},
      {"cropped between pixels", CropM{.x = 0.1043, .y = 0.0961, .w = 0.7031, .h = 0.8148}},
      {"turned and cropped", CropM{.x = 0.0528, .y = 0.1079, .w = 0.8122, .h = 0.7053, .rotateQuarters = 1}},
  };
  for (const Case &c : cases) {
    EditDoc doc = session->doc();
    doc.crop = c.crop;
    session->setDoc(doc);
    for (const int scale : {1, 2}) {
      for (const QPointF pan : {QPointF(), QPointF(-1e5, 1e5)}) {
        SCOPED_TRACE(::testing::Message() << c.name << " at " << scale << " panned " << pan.x());
        session->zoomFit();
        session->setCanvasCursor(QPointF(150.3, 120.6));
        session->zoomActual();
        if (scale == 2) session->zoomIn();
        session->panViewport(pan, false);
        // A full pass, as the pause after a zoom brings.
        session->scheduleRender();
        ASSERT_TRUE(waitUntil([&] {
          return !session->isRendering() && session->usingReadback() == !c.crop.isIdentity() &&
                 (c.crop.isIdentity() || session->previewImage());
        }));
        QApplication::processEvents();
        const QImage shot = canvas->grab().toImage();
        const QSize picture = session->shownPictureSize();
        if (!c.crop.isIdentity())
          EXPECT_LT(session->previewImage()->width() * session->previewImage()->height(),
                    picture.width() * picture.height());
        const QRectF placed = session->canvasMap(QSizeF(canvas->size())).rect();
        ASSERT_NEAR(placed.width(), picture.width() * scale, 1e-6);
        ASSERT_TRUE(placed.contains(QRectF(shot.rect()))) << placed.right() << "," << placed.bottom();
        expectCheckerOnWholePixels(shot, placed, scale);
      }
    }
  }
}

// At 100 % and 200 % the window grown, shrunk and grown again, as a
// maximize and a restore do: after each resize the canvas still shows the
// checker's own pixels at the chosen scale, presented whole or read back
// cropped between pixels; at fit it stays fitted.
TEST_F(MetalCanvasViewTest, AResizedCanvasKeepsTheChosenScaleOfThePhotosPixels) {
  window->resize(401, 301);
  showAndOpen(checkerPng());
  const CropM crops[] = {CropM{}, CropM{.x = 0.1043, .y = 0.0961, .w = 0.7031, .h = 0.8148}};
  const QSize windows[] = {{733, 517}, {401, 301}, {520, 610}};
  for (const CropM &crop : crops) {
    EditDoc doc = session->doc();
    doc.crop = crop;
    session->setDoc(doc);
    for (const int scale : {0, 1, 2}) {
      window->resize(401, 301);
      session->zoomFit();
      session->setCanvasCursor(std::nullopt);
      if (scale > 0) session->setZoomScale(scale / session->viewportFitScale());
      for (const QSize size : windows) {
        SCOPED_TRACE(::testing::Message() << (crop.isIdentity() ? "whole" : "cropped") << " at " << scale << " in "
                                          << size.width() << "x" << size.height());
        window->resize(size);
        if (scale == 0) {
          EXPECT_EQ(session->viewport().zoomScale(), 0);
          continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !session->isRendering() && showsTheWholeCanvas(); }));
        QApplication::processEvents();
        const QImage shot = canvas->grab().toImage();
        const QRectF placed = session->canvasMap(QSizeF(canvas->size())).rect();
        ASSERT_NEAR(placed.width(), session->shownPictureSize().width() * scale, 1e-6);
        expectCheckerOnWholePixels(shot, placed, scale);
      }
    }
  }
}

TEST(ReadbackImageRectTest, FitsInsideTheInsetThenZoomsAboutTheCentreAndPans) {
  EXPECT_EQ(readbackImageRect({200, 100}, {400, 300}, 16, 0, {}), QRectF(16, 58, 368, 184));
  EXPECT_EQ(readbackImageRect({200, 100}, {400, 300}, 16, 2, {10, -20}), QRectF(-158, -54, 736, 368));
  EXPECT_TRUE(readbackImageRect({0, 100}, {400, 300}, 16, 0, {}).isEmpty());
}

}  // namespace
}  // namespace vornel::develop
