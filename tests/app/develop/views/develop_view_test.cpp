// The Develop workspace offscreen on the mock engine: layout and the
// inspector handle, the surround, the rail, tool changes, the window's file
// path, the armed canvas drag, cue borders, drops and the empty state.

#include "bridge/mock_engine.h"
#include "develop/canvas_geometry.h"
#include "develop/canvas_readouts.h"
#include "develop/views/canvas_cue_borders.h"
#include "develop/views/develop_tool_rail.h"
#include "develop/views/develop_view.h"
#include "develop/views/inspector_host.h"
#include "develop/views/inspector_resize_handle.h"
#include "develop/views/metal_canvas_view.h"
#include "develop/views/crop_overlay_view.h"
#include "develop/views/split_divider_layer.h"
#include "develop/views/mask_overlay_view.h"
#include "develop/views/opening_preview_layer.h"
#include "develop/views/spot_overlay_view.h"
#include "develop_test_app.h"
#include "kit/timing.h"
#include "kit/views/theme.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace vornel::develop {
namespace {

using bridge::EditorDestination;
using session::CanvasArm;
using shell::AppDefaults;
namespace Keys = shell::AppStorageKeys;

// Builds a shown 1200 by 800 window that holds only a DevelopView, wired to a mock engine and a
// fresh edit session. The tests act on it through session calls, stored settings or synthetic
// events, let the event loop run, then read the outcome from widget geometry, session state,
// recorded callbacks or grabbed pixels. Engine, session and window are new for each test, but the
// settings store belongs to the process. The constructor therefore clears the three keys whose
// defaults tests rely on, and a test that turns reduce motion off must turn it on again.
class DevelopViewTest : public ::testing::Test {
 protected:
  DevelopViewTest() {
    // Has to precede the first widget and the first use of store(), since it creates the
    // QApplication and installs the store. Engine and session are member initializers, so they
    // already exist when it runs.
    test::ensureDevelopApplication();
    // Removing a key brings its default back, which the tests count on: an inspector 208 wide,
    // docked, and a 0e0e0e surround. Without this, a value stored by an earlier test would leak
    // into the next one.
    for (const QString &key : {Keys::inspectorWidth, Keys::inspectorPresentation, Keys::canvasSurround})
      store().remove(key);
    // Both callbacks capture the fixture, so the view may use them only while the fixture lives;
    // the destructor sees to that by deleting the window first.
    DevelopLibraryActions actions;
    actions.openPhoto = [this] { ++openPhotoCalls; };
    actions.handleDrop = [this](const QList<QUrl> &urls) {
      drops.append(urls);
      // Stands for the library's verdict on the drop. The view passes it on as the accepted state
      // of the drop event.
      return dropAnswer;
    };
    window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    // With no margins the view fills the window, so positions measured in the view run right up to
    // the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    // The window owns the view through Qt parenthood; the member is a plain pointer for access and
    // must not be deleted.
    view = new DevelopView(session, actions, window.get());
    layout->addWidget(view);
    window->resize(1200, 800);
    window->show();
    settle();
  }
  // Takes the view down while the session, the engine and the recording members it works with are
  // still alive. The view pointer dangles from here on.
  ~DevelopViewTest() override { window.reset(); }

  static AppDefaults &store() { return AppDefaults::store(); }
  // A short fixed wait for layouts and queued work. Where an answer may take longer, the tests
  // wait on a condition with runEventLoopUntil or qWaitFor instead.
  static void settle() { vornel::test::runEventLoopFor(30); }

  // Walks a whole open in the session's order: announce the path, get the photo from the engine,
  // load it under the same path. It expects the engine to succeed, as value() is taken unchecked.
  // A test that needs an open to stay pending calls beginOpen alone.
  void open(const QString &path) {
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    settle();
  }

  // Maps into the view's coordinates, so widgets with different parents can be compared. The
  // inspector needs this, as its parent is the canvas column while it floats.
  QRect inView(QWidget *widget) const { return QRect(widget->mapTo(view, QPoint()), widget->size()); }
  MetalCanvasView *canvas() const { return view->canvas(); }
  // Grabbing renders the canvas with its child layers, so cue borders count too. The point is in
  // image pixels, which match widget coordinates at a device pixel ratio of 1.
  QColor canvasPixel(QPoint at) const { return canvas()->grab().toImage().pixelColor(at); }

  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  // Declared after the engine because members are initialized in declaration order and the session
  // is built from it.
  session::EditSession session{engine, {}};
  int openPhotoCalls = 0;
  QList<QList<QUrl>> drops;
  bool dropAnswer = true;
  std::unique_ptr<QWidget> window;
  DevelopView *view = nullptr;
};

TEST_F(DevelopViewTest, InspectorDocksBesideTheCanvasOrFloatsOverIt) {
  const int railWidth = int(InspectorGeometry::railWidth);
  const QRect rail = inView(view->toolRail());
  EXPECT_EQ(rail.width(), railWidth);
  // QRect::right() is the last column inside the rectangle, hence the -1 here and the +1 in the
  // checks for touching edges: a view 1200 wide ends at column 1199.
  EXPECT_EQ(rail.right(), view->width() - 1);

  // Docked: the canvas column, the inspector at its stored width, the rail.
  QRect inspector = inView(view->inspector());
  EXPECT_EQ(inspector.width(), 208);
  EXPECT_EQ(inspector.right() + 1, rail.left());
  EXPECT_EQ(inView(view->canvasColumn()).right() + 1, inspector.left());

  struct Case {
    const char *stored;
    bool floats;
  };
  // The stored word must match exactly. "Floating" with a capital is not recognised and gives the
  // docked form, just as "docked" does.
  for (const Case c : {Case{"floating", true}, {"Floating", false}, {"docked", false}}) {
    store().setValue(Keys::inspectorPresentation, QString::fromLatin1(c.stored));
    settle();
    inspector = inView(view->inspector());
    const QRect area = inView(canvas());
    EXPECT_EQ(inView(view->toolRail()), rail) << c.stored;
    if (c.floats) {
      EXPECT_EQ(view->inspector()->parentWidget(), view->canvasColumn()) << c.stored;
      // Floating keeps 12 points clear at the top, right and bottom of the canvas. On a canvas W
      // wide starting at 0, the inspector's left edge is at W - 220, and its height is the canvas
      // height less 24.
      EXPECT_EQ(inspector, QRect(area.right() + 1 - 12 - 208, area.top() + 12, 208, area.height() - 24)) << c.stored;
      // The floating inspector takes no room in the row, so the column widens over the docked slot
      // and gives up only the rail's width.
      EXPECT_EQ(inView(view->canvasColumn()).width(), view->width() - railWidth) << c.stored;
    } else {
      EXPECT_EQ(inspector.right() + 1, rail.left()) << c.stored;
      EXPECT_EQ(inspector.width(), 208) << c.stored;
    }
  }
}

TEST_F(DevelopViewTest, CanvasOnlyAndPresentationHideTheChrome) {
  // Looks the widgets up again on each call, so the checks after a mode or form change don't rest
  // on pointers taken before it.
  const auto chrome = [&] {
    return QList<QWidget *>{view->inspector(), view->toolRail(),
                            view->findChild<QWidget *>(QStringLiteral("develop.benchDivider"))};
  };
  for (const bool presentation : {false, true}) {
    for (const bool floating : {false, true}) {
      store().setValue(Keys::inspectorPresentation, floating ? QStringLiteral("floating") : QStringLiteral("docked"));
      if (presentation)
        session.viewport().setPresentation(true);
      else
        session.viewport().setCanvasOnly(true);
      settle();
      for (QWidget *widget : chrome()) EXPECT_FALSE(widget->isVisible()) << widget->objectName().toStdString();
      EXPECT_EQ(view->canvasColumn()->width(), view->width());
      // Clears both modes whichever one was set, so the next round starts with the chrome showing.
      session.viewport().setPresentation(false);
      session.viewport().setCanvasOnly(false);
      settle();
      for (QWidget *widget : chrome()) EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
      // Leaving the mode has to bring the inspector back in its stored form, not merely make it
      // visible.
      EXPECT_EQ(view->inspector()->isFloating(), floating);
    }
  }
}

TEST_F(DevelopViewTest, TheInspectorLeavesTowardsTheTrailingEdgeUnlessMotionIsReduced) {
  // Searches by object name below the view and gives null when there is no afterimage, so the same
  // lambda serves to check both its presence and its absence.
  const auto afterimage = [&] { return view->findChild<QWidget *>(QStringLiteral("vornel.kit.afterimage")); };
  const auto presentation = [](const char *form) {
    store().setValue(Keys::inspectorPresentation, QString::fromLatin1(form));
  };
  struct Case {
    const char *name;
    const char *form;
    std::function<void()> leave;
    bool clippedToTheColumn;  // else to the docked slot
  };
  // The four ways the inspector can leave its place: two changes of form and two modes that hide
  // it. What the afterimage is clipped to depends on the form being left, not on the one that
  // follows.
  const Case cases[] = {
      {"docked to floating", "docked", [&] { presentation("floating"); }, false},
      {"floating to docked", "floating", [&] { presentation("docked"); }, true},
      {"docked into canvas-only", "docked", [&] { session.viewport().setCanvasOnly(true); }, false},
      {"floating into presentation", "floating", [&] { session.viewport().setPresentation(true); }, true},
  };
  for (const bool reduced : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced" : ""));
      // The starting form is set up under reduce motion, so that this change leaves no afterimage
      // of its own. The setting under test is applied only just before the inspector leaves.
      store().setValue(Keys::reduceMotion, true);
      presentation(c.form);
      settle();
      ASSERT_FALSE(afterimage());
      // Both rectangles are taken before leaving, because the layout has changed by the time the
      // afterimage is checked.
      const QRect column = inView(view->canvasColumn());
      const QRect inspector = inView(view->inspector());
      store().setValue(Keys::reduceMotion, reduced);
      c.leave();
      if (reduced) {
        EXPECT_FALSE(afterimage());
      } else {
        ASSERT_TRUE(afterimage());
        // A docked inspector slides out within its own former slot, while a floating one may cross
        // the canvas column and is clipped to that.
        EXPECT_EQ(afterimage()->geometry(), c.clippedToTheColumn ? column : inspector);
        // The picture lies over live widgets while it moves, so it must let presses through to
        // them.
        EXPECT_TRUE(afterimage()->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The afterimage has to remove itself. The 30000 ms are a ceiling; the wait ends as soon
        // as it is gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !afterimage(); }, 30000));
      }
      session.viewport().setCanvasOnly(false);
      session.viewport().setPresentation(false);
      // Set before settling, so the inspector's return isn't animated and the next case finds no
      // afterimage.
      store().setValue(Keys::reduceMotion, true);
      settle();
    }
  }
}

TEST_F(DevelopViewTest, HandleShowsTheLiveWidthAndStoresItOnceAtRelease) {
  InspectorResizeHandle *handle = view->inspector()->resizeHandle();
  EXPECT_EQ(handle->toolTip(), QStringLiteral("Drag to resize inspector"));
  EXPECT_EQ(handle->width(), 8);
  struct Case {
    double stored;
    int dx;
    double live;
  };
  // The handle sits on the inspector's left side, so dragging left widens it: 208 with -50 gives
  // 258. Dragging right by 100 would give 108 and stops at the minimum of 196. A stored 500 shows
  // as 420, the maximum, without any movement.
  for (const Case c : {Case{208, -50, 258}, {208, 100, 196}, {500, 0, 420}}) {
    store().setValue(Keys::inspectorWidth, c.stored);
    settle();
    // Created after the case's own setValue, so that only writes made by the drag are counted.
    QSignalSpy writes(&store(), &AppDefaults::changed);
    const QPoint start = handle->rect().center();
    // The handle travels with the inspector's edge during the drag, so a local point no longer
    // means the same place at release. The global start is kept and mapped back then.
    const QPoint startGlobal = handle->mapToGlobal(start);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    if (c.dx != 0) QTest::mouseMove(handle, start + QPoint(c.dx, 0));
    settle();
    EXPECT_EQ(view->displayedInspectorWidth(), c.live) << c.dx;
    EXPECT_EQ(view->inspector()->width(), int(c.live)) << c.dx;
    // During the drag only the displayed width changes. The setting is written once, at release,
    // and in the third case that replaces the stored 500 with the limited 420.
    EXPECT_EQ(store().number(Keys::inspectorWidth), c.stored) << c.dx;
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(startGlobal + QPoint(c.dx, 0)));
    EXPECT_EQ(store().number(Keys::inspectorWidth), c.live) << c.dx;
    EXPECT_EQ(writes.count(), 1) << c.dx;
  }
}

TEST_F(DevelopViewTest, SurroundFollowsTheSettingAndPresentation) {
  struct Case {
    const char *stored;
    bool presentation;
    const char *shown;
  };
  // An unknown word falls back to 0e0e0e. Presentation shows 080808 whatever is stored, so the
  // last case must not show the 1c1c1c of "mid".
  for (const Case c : {Case{"mid", false, "1c1c1c"},
                       {"bogus", false, "0e0e0e"},
                       {"nearBlack", false, "080808"},
                       {"mid", true, "080808"}}) {
    store().setValue(Keys::canvasSurround, QString::fromLatin1(c.stored));
    session.viewport().setPresentation(c.presentation);
    settle();
    // No photo is open, so a pixel near the corner shows bare surround.
    EXPECT_EQ(canvasPixel({3, 3}), kit::hexColor(QString::fromLatin1(c.shown))) << c.stored;
  }
  session.viewport().setPresentation(false);
}

TEST_F(DevelopViewTest, ToolChangesResetTheViewportAndTheWindowFollowsThePhoto) {
  EXPECT_TRUE(window->windowFilePath().isEmpty());
  open(QStringLiteral("/photos/first.jpg"));
  EXPECT_EQ(window->windowFilePath(), QStringLiteral("/photos/first.jpg"));
  session.setZoomScale(2);
  session.viewport().setSplitFraction(0.3);
  // Going to Masks keeps the zoom of 2 but ends the split comparison, putting the fraction back to
  // -1, outside the 0 to 1 a divider can take. Going to Crop also returns the zoom to 0, the fit.
  session.go(EditorDestination::Masks);
  EXPECT_EQ(session.viewport().zoomScale(), 2);
  EXPECT_EQ(session.viewport().splitFraction(), -1);
  session.go(EditorDestination::Crop);
  EXPECT_EQ(session.viewport().zoomScale(), 0);
  open(QStringLiteral("/photos/second.jpg"));
  EXPECT_EQ(window->windowFilePath(), QStringLiteral("/photos/second.jpg"));
}

TEST_F(DevelopViewTest, RailSwitchesToolsOnceAPhotoIsOpen) {
  const QList<RailButton *> buttons = view->toolRail()->buttons();
  ASSERT_EQ(buttons.size(), 5);
  const QStringList titles{"Edit", "Crop", "Masks", "Heal", "Presets"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buttons[i]->text(), titles[i]);
  EXPECT_EQ(buttons[1]->toolTip(), QStringLiteral("Crop (C)"));
  EXPECT_EQ(buttons[4]->toolTip(), QStringLiteral("Presets (Ctrl+Alt+P)"));
  EXPECT_EQ(buttons[0]->y(), 8);                                        // top-aligned
  EXPECT_GT(buttons[4]->y() - buttons[3]->geometry().bottom(), 4 + 4);  // the divider between

  // No photo: every button is greyed out and ignores clicks and hovering.
  for (RailButton *button : buttons) {
    EXPECT_FALSE(button->isEnabled());
    const QColor resting = button->foreground();
    // Sent straight to the button, so the hover check doesn't depend on where the pointer really
    // is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->foreground(), resting);
    QTest::mouseClick(button, Qt::LeftButton);
  }
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Edit);

  open(QStringLiteral("/photos/a.jpg"));
  for (RailButton *button : buttons) EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(buttons[0]->isActive());
  QTest::mouseClick(buttons[3], Qt::LeftButton);
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Heal);
  EXPECT_TRUE(buttons[3]->isActive());
  EXPECT_FALSE(buttons[0]->isActive());
  EXPECT_EQ(buttons[3]->foreground(), kit::Theme::accent());
  QTest::mouseClick(buttons[4], Qt::LeftButton);
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Presets);
  // Presets works as a toggle: a second click returns to the tool that was in use before it, here
  // Heal rather than Edit.
  QTest::mouseClick(buttons[4], Qt::LeftButton);
  EXPECT_EQ(session.viewport().destination(), EditorDestination::Heal);
}

TEST_F(DevelopViewTest, CanvasPicksArrowsAndReadoutsReachTheSession) {
  open(QStringLiteral("/photos/a.jpg"));
  const QRectF photo = session.canvasMap(QSizeF(canvas()->size())).rect();
  ASSERT_TRUE(isUsableImageRect(photo));
  const auto lastLabel = [this] { return session.history().back().label(); };

  // Hovering reads the pixel, or with the pick armed the balance it would set.
  // The pointer may rest there from an earlier test: it arrives from aside.
  QTest::mouseMove(canvas(), photo.center().toPoint() - QPoint(7, 5));
  QTest::mouseMove(canvas(), photo.center().toPoint());
  // The loupe's value arrives through the event loop some time after the pointer moves, so the
  // test waits for it rather than reading it at once.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return view->readouts().loupe().has_value(); }, 30000));
  session.arm(CanvasArm::WbPick);
  // A fresh movement after arming asks for the new readout. The two exclude each other, so the
  // loupe has to be gone once the balance preview is there.
  QTest::mouseMove(canvas(), photo.center().toPoint() + QPoint(3, 3));
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return view->readouts().wbPreview().has_value(); }, 30000));
  EXPECT_FALSE(view->readouts().loupe());

  QTest::mouseClick(canvas(), Qt::LeftButton, {}, photo.center().toPoint());
  // The click's result also arrives later; the history entry is the sign that it has been applied.
  // The pick is used up by it, so the canvas is disarmed afterwards.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return lastLabel() == "White Balance"; }, 30000));
  EXPECT_EQ(session.doc().recipe.value("temperature"), 5500);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);

  session.arm(CanvasArm::CurveTarget);
  const QPoint start = photo.center().toPoint();
  QTest::mousePress(canvas(), Qt::LeftButton, {}, start);
  // The press adds a point between the curve's two ends, which makes three and puts the new one at
  // index 1. The move must wait for it, since there is nothing to bend before.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return session.doc().curves.rgb.size() == 3; }, 30000));
  QTest::mouseMove(canvas(), start - QPoint(0, int(photo.height() / 4)));
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, start - QPoint(0, int(photo.height() / 4)));
  const bridge::CurvePointM bent = session.doc().curves.rgb[1];
  // y - x is the point's lift off the diagonal. Dragging up by a quarter of the photo's height
  // lifts it by about 0.2, so travel isn't carried over one to one.
  EXPECT_NEAR(bent.y - bent.x, 0.2, 0.02);
  EXPECT_EQ(lastLabel(), "Tone Curve");

  session.arm(CanvasArm::None);
  session.setZoomScale(2);
  settle();
  const QPointF pan = session.viewport().panOffset();
  // Arrow keys reach the canvas only with focus. The zoom of 2 set before gives the pan something
  // to move; Left changes the offset by -24 horizontally and leaves the vertical alone.
  canvas()->setFocus();
  QTest::keyClick(canvas(), Qt::Key_Left);
  EXPECT_EQ(session.viewport().panOffset(), pan + QPointF(-24, 0));
}

// While cropping the canvas shows the photo turned by its quarter turns: the
// frame is drawn, and dragged, on the photo as turned.
TEST_F(DevelopViewTest, CropFrameLiesOnThePhotoAsTurned) {
  open(QStringLiteral("/photos/a.jpg"));
  session.go(EditorDestination::Crop);
  auto *editor = qobject_cast<CropOverlayView *>(canvas()->layer(CanvasLayer::ToolEditor));
  ASSERT_TRUE(editor);
  const QRectF upright = editor->imageRect();
  // The check on the turned shape needs a photo that is clearly not square, as a square one would
  // look the same after a quarter turn.
  ASSERT_GT(std::abs(upright.width() - upright.height()), 10);
  session.rotateQuarter(1);
  // Read without settling: the editor's rectangle has to follow the rotation at once. Width and
  // height swap their ratio, and the centre stays where it was.
  const QRectF turned = editor->imageRect();
  EXPECT_NEAR(turned.width() / turned.height(), upright.height() / upright.width(), 0.01);
  EXPECT_EQ(turned.center(), upright.center());
}

TEST_F(DevelopViewTest, CropShowsTheFrameWhoseCornerDragIsOneStep) {
  open(QStringLiteral("/photos/a.jpg"));
  session.go(EditorDestination::Crop);
  auto *editor = qobject_cast<CropOverlayView *>(canvas()->layer(CanvasLayer::ToolEditor));
  ASSERT_TRUE(editor);
  const QRectF photo = editor->imageRect();
  ASSERT_GT(photo.width(), 100);
  const int steps = int(session.history().size());

  // The crop starts as the whole photo, so the frame's corner is the photo's corner. Pressing 2
  // points inside it still takes hold of that corner.
  const QPoint corner = photo.bottomRight().toPoint() - QPoint(2, 2);
  const QPoint inwards = corner - QPoint(int(photo.width() / 4), int(photo.height() / 4));
  QTest::mousePress(editor, Qt::LeftButton, {}, corner);
  QTest::mouseMove(editor, inwards);
  // The document follows while the button is down. Moving in by a quarter of each side leaves 0.75
  // of it, and the opposite corner stays, so x remains 0.
  EXPECT_NEAR(session.doc().crop.w, 0.75, 0.01);
  QTest::mouseRelease(editor, Qt::LeftButton, {}, inwards);
  EXPECT_NEAR(session.doc().crop.h, 0.75, 0.01);
  EXPECT_EQ(session.doc().crop.x, 0);
  // However many moves a drag has, it adds one history entry.
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(session.history().back().label(), "Crop");

  // A drag that starts away from the frame never edits it.
  QTest::mousePress(editor, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseMove(editor, QPoint(40, 40));
  QTest::mouseRelease(editor, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_NEAR(session.doc().crop.w, 0.75, 0.01);

  QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(editor);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Crop frame");
  EXPECT_EQ(accessible->text(QAccessible::Value), cropAccessibilityValue(session.doc().crop));
  // The accessible action moves the frame by a fixed 0.01 of the photo, here from 0 to 0.01,
  // without a pointer.
  accessible->actionInterface()->doAction(QStringLiteral("Move right"));
  EXPECT_NEAR(session.doc().crop.x, 0.01, 1e-9);
}

TEST_F(DevelopViewTest, CropFrameFollowsTheZoomAndPanOnThePixelsTheEngineCuts) {
  open(QStringLiteral("/photos/a.jpg"));
  session.go(EditorDestination::Crop);
  auto *editor = qobject_cast<CropOverlayView *>(canvas()->layer(CanvasLayer::ToolEditor));
  ASSERT_TRUE(editor);
  const QSize photo(int(session.photoWidth()), int(session.photoHeight()));
  // Its left edge 0.4 of a pixel left of the pixel edge the engine cuts at.
  const double left = (std::round(0.2 * photo.width()) - 0.4) / photo.width();
  session.setCrop(bridge::CropM{.x = left, .y = 0.1, .w = 0.5, .h = 0.5});
  // The crop in whole photo pixels, computed once for the three zooms. The name hides the
  // fixture's window inside this test.
  const QRect window = session.doc().crop.pixelWindow(photo);
  const QSizeF canvasSize(editor->size());

  struct Case {
    const char *name;
    double actualScale;  // 0: the fit
  };
  for (const Case &c : {Case{"fit", 0}, Case{"100 %", 1}, Case{"800 %", 8}}) {
    SCOPED_TRACE(c.name);
    // The viewport's zoom is a multiple of the fit, so an actual scale is divided by the fit's
    // scale: with a fit of 0.25, 100 % is a zoom of 4. Zero selects the fit itself.
    const double zoom = c.actualScale > 0 ? c.actualScale / session.viewportFitScale() : 0;
    // Panned so that the frame's left edge is 200 points into the canvas.
    session.viewport().setZoomAndPan(zoom, {});
    const QRectF centred = session.canvasMap(canvasSize).rect();
    const double scale = centred.width() / photo.width();
    session.viewport().setZoomAndPan(zoom, {c.actualScale > 0 ? 200 - (centred.left() + window.left() * scale) : 0, 0});
    settle();
    const QRectF shown = session.canvasMap(canvasSize).rect();
    EXPECT_EQ(editor->imageRect(), shown);
    const CropFrame frame = CropFrame::of(editor->shownCrop(), editor->imageRect());
    const QPointF topLeft = shown.topLeft() + QPointF(window.topLeft()) * scale;
    // Adds width and height to the left and top because QRect::right() and bottom() would fall one
    // pixel short of the outer edge.
    const QPointF bottomRight =
        shown.topLeft() + QPointF(window.left() + window.width(), window.top() + window.height()) * scale;
    EXPECT_NEAR(frame.corners[0].x(), topLeft.x(), 1e-6);
    EXPECT_NEAR(frame.corners[0].y(), topLeft.y(), 1e-6);
    EXPECT_NEAR(frame.corners[2].x(), bottomRight.x(), 1e-6);
    EXPECT_NEAR(frame.corners[2].y(), bottomRight.y(), 1e-6);

    // Drawn there: the photo dimmed just left of the frame's edge, clear
    // just inside it.
    QImage drawn(editor->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Only the editor and its children are rendered, without a window background, onto a
    // transparent image. The alpha therefore tells where the overlay painted. Sampling 3 points to
    // either side keeps clear of the edge line itself.
    editor->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const int y = editor->height() / 2;
    const int edge = int(std::round(topLeft.x()));
    EXPECT_GT(qAlpha(drawn.pixel(edge - 3, y)), 100) << edge;
    EXPECT_EQ(qAlpha(drawn.pixel(edge + 3, y)), 0) << edge;

    // A drag of that edge moves it by the pointer's travel at this zoom.
    if (c.actualScale < 8) continue;
    const QPoint from(edge, y);
    QTest::mousePress(editor, Qt::LeftButton, {}, from);
    QTest::mouseMove(editor, from + QPoint(16, 0));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, from + QPoint(16, 0));
    // The edge lands where the pointer is released, measured in photo pixels. From 200 to 216 at a
    // scale of 8 is 2 pixels further in.
    EXPECT_NEAR(session.doc().crop.x * photo.width(), (edge + 16 - shown.left()) / scale, 1e-6);
  }
}

TEST_F(DevelopViewTest, HealShowsTheSpotEditorWhichAddsSpotsAndSpeaksTheSelection) {
  open(QStringLiteral("/photos/a.jpg"));
  EXPECT_FALSE(canvas()->layer(CanvasLayer::ToolEditor));
  session.go(EditorDestination::Heal);
  auto *editor = qobject_cast<SpotOverlayView *>(canvas()->layer(CanvasLayer::ToolEditor));
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->geometry(), canvas()->rect());

  const QRectF photo = session.canvasMap(QSizeF(canvas()->size())).rect();
  const QPointF quarter = photo.topLeft() + QPointF(photo.width() / 4, photo.height() / 4);
  // A click at a quarter of the photo's width and height adds a spot there, which the spoken value
  // gives as 25, 25 percent.
  QTest::mouseClick(editor, Qt::LeftButton, {}, quarter.toPoint());
  ASSERT_EQ(session.doc().spots.size(), 1);
  EXPECT_NEAR(session.doc().spots[0].dx, 0.25, 0.01);

  QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(editor);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Selected repair spot");
  EXPECT_TRUE(accessible->text(QAccessible::Value).startsWith("destination 25, 25 percent"))
      << accessible->text(QAccessible::Value).toStdString();
  QAccessibleActionInterface *actions = accessible->actionInterface();
  ASSERT_TRUE(actions);
  actions->doAction(QAccessibleActionInterface::increaseAction());
  // Holds because the new spot's source lies at the same height as its destination: one increase
  // step then puts the destination 0.01 below it.
  EXPECT_NEAR(session.doc().spots[0].dy, session.doc().spots[0].sy + 0.01, 1e-9);
  actions->doAction(QStringLiteral("Move right"));
  EXPECT_NEAR(session.doc().spots[0].dx, 0.26, 0.01);

  session.go(EditorDestination::Edit);
  settle();
  EXPECT_FALSE(canvas()->layer(CanvasLayer::ToolEditor));
}

TEST_F(DevelopViewTest, MasksShowTheMaskEditorWhichLetsPressesThroughUntilAMaskIsSelected) {
  open(QStringLiteral("/photos/a.jpg"));
  session.go(EditorDestination::Masks);
  auto *editor = qobject_cast<MaskOverlayView *>(canvas()->layer(CanvasLayer::ToolEditor));
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->geometry(), canvas()->rect());
  // With no mask selected the editor stays on top of the canvas but takes no mouse events, so
  // presses reach the canvas beneath. Adding a mask also selects it, and from then on the editor
  // takes them.
  EXPECT_TRUE(editor->testAttribute(Qt::WA_TransparentForMouseEvents));
  QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(editor);
  ASSERT_TRUE(accessible);
  EXPECT_EQ(accessible->text(QAccessible::Name), "No mask selected");
  EXPECT_EQ(accessible->text(QAccessible::Value), "Select a mask in the Masks panel");

  session.addMask(QStringLiteral("radial"));
  EXPECT_FALSE(editor->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(accessible->text(QAccessible::Name), "Selected radial mask");
  const QRectF photo = editor->canvasMap().rect();
  const QPoint centre = photo.center().toPoint();
  QTest::mousePress(editor, Qt::LeftButton, {}, centre);
  QTest::mouseMove(editor, centre + QPoint(int(photo.width() / 10), 0));
  QTest::mouseRelease(editor, Qt::LeftButton, {}, centre + QPoint(int(photo.width() / 10), 0));
  // A new radial mask is centred at 0.5, so dragging it by a tenth of the photo's width puts it at
  // 0.6.
  EXPECT_NEAR(session.selectedMask()->radial.cx, 0.6, 0.01);
  EXPECT_EQ(session.history().back().label(), "Mask");
  accessible->actionInterface()->doAction(QStringLiteral("Move left"));
  EXPECT_NEAR(session.selectedMask()->radial.cx, 0.59, 0.01);

  // An erasing stroke shows red over the photo before any render.
  session.addMask(QStringLiteral("brush"));
  session.setBrushErase(true);
  session.setBrushSize(0.2);
  const QPoint from = (photo.topLeft() + QPointF(photo.width() / 4, photo.height() / 2)).toPoint();
  QTest::mousePress(editor, Qt::LeftButton, {}, from);
  QTest::mouseMove(editor, from + QPoint(40, 0));
  QTest::mouseRelease(editor, Qt::LeftButton, {}, from + QPoint(40, 0));
  ASSERT_EQ(session.selectedMask()->brush.strokes.size(), 1);
  // Samples the middle of the 40 point stroke. The grab is of the editor alone, so a visible
  // colour there comes from the overlay and not from the photo.
  const QColor painted = editor->grab().toImage().pixelColor(from + QPoint(20, 0));
  EXPECT_GT(painted.alpha(), 0);
  EXPECT_GT(painted.red(), 4 * painted.green());

  session.go(EditorDestination::Edit);
  settle();
  EXPECT_FALSE(canvas()->layer(CanvasLayer::ToolEditor));
}

TEST_F(DevelopViewTest, TheSplitHandleDragsTheDividerWithinTheVisiblePhoto) {
  open(QStringLiteral("/photos/a.jpg"));
  auto *split = qobject_cast<SplitDividerLayer *>(canvas()->layer(CanvasLayer::SplitDivider));
  ASSERT_TRUE(split);
  EXPECT_FALSE(split->isVisible());
  session.toggleSplit();
  settle();
  ASSERT_TRUE(split->isVisible());
  QWidget *handle = split->handle();
  EXPECT_EQ(handle->toolTip(), "Drag to compare Before and After");
  EXPECT_EQ(handle->width(), 28);

  QEnterEvent enter(QPointF(14, 10), handle->mapToGlobal(QPointF(14, 10)), handle->mapToGlobal(QPointF(14, 10)));
  QApplication::sendEvent(handle, &enter);
  EXPECT_TRUE(split->handleHovering());
  EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(split->hoverLook(), 1) << "under Reduce Motion the wider line shows at once";

  const QRectF photo = session.canvasMap(QSizeF(canvas()->size())).rect();
  const QPoint grip(14, handle->height() / 2);
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  // Pressing alone must not move the divider from the middle. A quarter of the photo's width then
  // takes it from 0.5 to 0.75, and a move far past the photo stops at 1.
  EXPECT_NEAR(session.viewport().splitFraction(), 0.5, 0.01);
  QTest::mouseMove(handle, grip + QPoint(int(photo.width() / 4), 0));
  EXPECT_NEAR(session.viewport().splitFraction(), 0.75, 0.01);
  QTest::mouseMove(handle, grip + QPoint(5000, 0));
  EXPECT_EQ(session.viewport().splitFraction(), 1);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(5000, 0));
  settle();
  EXPECT_NEAR(handle->geometry().center().x(), photo.right(), 2);

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(handle, &leave);
  EXPECT_FALSE(split->handleHovering());
  // The cursor has to be unset, not replaced by an arrow, so that the handle falls back to the
  // cursor of the widget beneath it.
  EXPECT_FALSE(handle->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(split->hoverLook(), 0);

  // With motion, the look comes in over the press motion, not at once.
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, false);
  QApplication::sendEvent(handle, &enter);
  // Read straight after the event, before the event loop has run, so the look can't have arrived
  // yet. The same holds for the leave below, where it must still be above 0.
  EXPECT_LT(split->hoverLook(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return split->hoverLook() == 1; }, 30000));
  QApplication::sendEvent(handle, &leave);
  EXPECT_GT(split->hoverLook(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return split->hoverLook() == 0; }, 30000));
  // The store outlives this test, and the others expect reduce motion to be on.
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, true);
}

TEST_F(DevelopViewTest, ArmedCanvasDragPicksOrAdjustsAndNeverPans) {
  open(QStringLiteral("/photos/a.jpg"));
  QSignalSpy picks(view, &DevelopView::whiteBalancePickRequested);
  QSignalSpy curve(view, &DevelopView::curveTargetDragged);
  QSignalSpy ends(view, &DevelopView::curveTargetDragEnded);
  const QRectF photo = session.canvasMap(QSizeF(canvas()->size())).rect();
  ASSERT_TRUE(isUsableImageRect(photo));

  session.arm(CanvasArm::WbPick);
  // The click falls beside the photo, 2 points from the canvas edge. The pick is limited to the
  // photo, so x comes out as 0, while y is the click's share of the photo's height.
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(2, int(photo.center().y())));
  ASSERT_EQ(picks.size(), 1);
  EXPECT_NEAR(picks[0][0].toPointF().x(), 0, 1e-9);
  EXPECT_NEAR(picks[0][0].toPointF().y(), (int(photo.center().y()) - photo.top()) / photo.height(), 1e-9);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);

  // Zoomed in, a plain drag could pan, which is what makes the unchanged offset at the end a real
  // check.
  session.setZoomScale(2);
  settle();
  const QPointF pan = session.viewport().panOffset();
  const QRectF zoomed = session.canvasMap(QSizeF(canvas()->size())).rect();
  session.arm(CanvasArm::CurveTarget);
  const QPoint start = canvas()->rect().center();
  QTest::mousePress(canvas(), Qt::LeftButton, {}, start);
  QTest::mouseMove(canvas(), start - QPoint(0, 100));
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, start - QPoint(0, 100));
  settle();
  // The press and the move report one drag step each; the release reports only the end. The second
  // argument is the upward travel as a share of the zoomed photo's height, so 100 points on a
  // height of 1600 would give 0.0625.
  ASSERT_EQ(curve.size(), 2);
  EXPECT_DOUBLE_EQ(curve[1][1].toDouble(), 100 / zoomed.height());
  EXPECT_EQ(ends.size(), 1);
  EXPECT_EQ(session.viewport().panOffset(), pan);
  // Unlike the white balance pick, the curve target stays armed after use, ready for another drag.
  EXPECT_EQ(session.viewport().arm(), CanvasArm::CurveTarget);
}

TEST_F(DevelopViewTest, CueBordersShowEveryArmedModeAndTheDropHighlight) {
  auto *cues = canvas()->findChild<CanvasCueBorders *>();
  ASSERT_NE(cues, nullptr);
  EXPECT_TRUE(cues->shownCues().isEmpty());
  const QColor surround = kit::hexColor(u"0e0e0e");
  const int middle = canvas()->height() / 2;
  EXPECT_EQ(canvasPixel({6, middle}), surround);

  session.arm(CanvasArm::WbPick);
  settle();
  EXPECT_EQ(cues->shownCues(), QList<QColor>{kit::Theme::wbPickCue()});
  const QColor cue = canvasPixel({6, middle});
  EXPECT_NE(cue, surround);
  EXPECT_GT(cue.blue(), cue.red() + 60);          // cyan over the dark surround
  EXPECT_EQ(canvasPixel({9, middle}), surround);  // 2 wide, centred 6 in

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/photos/b.jpg"))});
  // The event only points to the mime data, which therefore has to outlive it.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas(), &enter);
  // The drop highlight joins the armed mode's border instead of replacing it, and comes first in
  // the list.
  EXPECT_EQ(cues->shownCues(), (QList<QColor>{kit::Theme::accent(), kit::Theme::wbPickCue()}));
  QDragLeaveEvent leave;
  QApplication::sendEvent(canvas(), &leave);

  for (const auto &[arm, color] : {std::pair{CanvasArm::MaskColorPick, kit::Theme::wbPickCue()},
                                   std::pair{CanvasArm::CurveTarget, kit::Theme::curveTargetCue()}}) {
    // Arming another mode replaces the former cue, and the drag's accent has gone with the leave
    // event.
    session.arm(arm);
    EXPECT_EQ(cues->shownCues(), QList<QColor>{color});
  }
}

TEST_F(DevelopViewTest, DropsHandLocalFilesToTheLibraryInOneCall) {
  const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/photos/trip"));
  const QUrl photo = QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg"));
  QMimeData mime;
  // A mixed drop: the web address is left out, while the folder and the photo go on in their
  // original order.
  mime.setUrls({folder, QUrl(QStringLiteral("https://example.com/b.jpg")), photo});
  for (const bool answer : {true, false}) {
    dropAnswer = answer;
    drops.clear();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas(), &enter);
    // Entering is accepted on the strength of the local files alone, before the library is asked.
    // Its answer decides only the drop, and the highlight ends either way.
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(canvas()->isDragTarget());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas(), &drop);
    EXPECT_EQ(drops, (QList<QList<QUrl>>{{folder, photo}})) << answer;
    EXPECT_EQ(drop.isAccepted(), answer);
    EXPECT_FALSE(canvas()->isDragTarget());
  }

  QMimeData remoteOnly;
  remoteOnly.setUrls({QUrl(QStringLiteral("https://example.com/b.jpg"))});
  // With no local file in the drag it is refused on entering, so no highlight appears.
  QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &remoteOnly, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(canvas(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  EXPECT_FALSE(canvas()->isDragTarget());
}

TEST_F(DevelopViewTest, EmptyStateOffersOpenPhotoUntilAPhotoIsOpen) {
  auto *empty = canvas()->layer(CanvasLayer::EmptyState);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->findChild<QLabel *>(QStringLiteral("develop.emptyState.title"))->text(),
            QStringLiteral("Open a photo to begin"));
  EXPECT_EQ(empty->findChild<QLabel *>(QStringLiteral("develop.emptyState.description"))->text(),
            QStringLiteral("Drop a photo here or choose Open Photo."));
  auto *button = empty->findChild<QPushButton *>(QStringLiteral("develop.emptyState.openPhoto"));
  EXPECT_EQ(button->text(), QStringLiteral("Open Photo"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(openPhotoCalls, 1);
  open(QStringLiteral("/photos/a.jpg"));
  // The layer is hidden rather than deleted, so the pointer taken at the start can still be used
  // here.
  EXPECT_FALSE(empty->isVisible());
}

// A quick open shows nothing of its own; one that keeps the photographer
// waiting covers the photo it replaces and names the one on its way.
TEST_F(DevelopViewTest, ASlowOpenCoversThePhotoItReplacesAndNamesTheOneOnItsWay) {
  // Declared ahead of the scoped source that is built from it, so it is destroyed after it. Both
  // come before the first open, so the delays in this test run on this timing.
  const kit::AcceleratedTiming fast{100};
  const kit::ScopedTimingSource timing{fast};
  open(QStringLiteral("/photos/a.jpg"));
  auto *layer = qobject_cast<OpeningPreviewLayer *>(canvas()->layer(CanvasLayer::OpeningPreview));
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->isVisible());

  // Nothing is loaded after this call, so the open stays pending. The text is still empty right
  // away and appears only once the wait has lasted long enough to bring the cover up.
  session.beginOpen(QStringLiteral("/photos/slow.dng"));
  EXPECT_EQ(layer->waitingText(), QString());
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return layer->opacity() == 1; }, 10000));
  EXPECT_EQ(layer->waitingText(), QStringLiteral("Opening slow.dng…"));
  EXPECT_TRUE(layer->isVisible());
  EXPECT_EQ(layer->geometry(), canvas()->rect());

  // Moving on to another photo keeps saying so, naming the new one.
  session.beginOpen(QStringLiteral("/photos/next.jpg"));
  // The cover is already up, so the new name shows at once, without a second delay.
  EXPECT_EQ(layer->waitingText(), QStringLiteral("Opening next.jpg…"));
  // The cover leaves with the photo's first frame.
  session.loadPhoto(engine->open(QStringLiteral("/photos/next.jpg")).result().value(),
                    QStringLiteral("/photos/next.jpg"), {});
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !layer->isVisible(); }, 10000));
  EXPECT_TRUE(session.openingFrameShown());
  EXPECT_EQ(layer->waitingText(), QString());
}

}  // namespace
}  // namespace vornel::develop
