/*
 * Assembles the Develop workspace as a row of canvas column, docked inspector slot and tool rail,
 * with a bench under the canvas. The constructor installs the canvas layers and wires the session,
 * viewport and settings signals to a few methods that recompute from current state. arrange() is
 * the centre of it: it decides whether the surrounding chrome is hidden, and whether the single
 * inspector widget sits in the docked slot or floats over the canvas. installToolEditor() does the
 * same for the overlay of the current tool. Canvas drags pass through this view's own signals on
 * their way to the session.
 */
#include "develop/views/develop_view.h"

#include "develop/canvas_drag.h"
#include "develop/canvas_readouts.h"
#include "develop/readout_texts.h"
#include "develop/views/canvas_readout_layers.h"
#include "develop/destination_change.h"
#include "develop/views/canvas_cue_borders.h"
#include "develop/views/crop_overlay_view.h"
#include "develop/views/develop_empty_state.h"
#include "develop/views/develop_tool_rail.h"
#include "develop/views/inspector_host.h"
#include "develop/views/inspector_resize_handle.h"
#include "develop/views/metal_canvas_view.h"
#include "develop/views/opening_preview_layer.h"
#include "develop/views/split_divider_layer.h"
#include "develop/views/mask_overlay_view.h"
#include "develop/views/spot_overlay_view.h"
#include "kit/views/canvas_surround.h"
#include "kit/views/motion.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vornel::develop {

using shell::AppDefaults;
namespace Keys = shell::AppStorageKeys;

namespace {

// The line between the canvas and the bench.
class Hairline : public QWidget {
 public:
  explicit Hairline(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), kit::withOpacity(Qt::white, kit::Theme::hairlineOpacity));
  }
};

// No margins or spacing, so the canvas, the hairline and the bench meet edge to edge.
QVBoxLayout *bareColumn(QWidget *widget) {
  auto *column = new QVBoxLayout(widget);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  return column;
}

}  // namespace

DevelopView::DevelopView(session::EditSession &session, DevelopLibraryActions library, QWidget *parent)
    : QWidget(parent),
      session_(session),
      readouts_(new CanvasReadouts(session, this)),
      latencyHudEnabled_(latencyHudEnabledInEnvironment()) {
  setObjectName(QStringLiteral("develop.view"));
  // The docked inspector and the rail are translucent over the window colour.
  QPalette window = palette();
  window.setColor(QPalette::Window, kit::Theme::windowBg());
  setPalette(window);
  setAutoFillBackground(true);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("develop.canvasColumn"));
  QPalette stage = column_->palette();
  stage.setColor(QPalette::Window, kit::Theme::stage());
  column_->setPalette(stage);
  column_->setAutoFillBackground(true);
  QVBoxLayout *stack = bareColumn(column_);
  canvas_ = new MetalCanvasView(session_, column_);
  canvas_->setMinimumWidth(minimumCanvasWidth);
  canvas_->setLibraryActions(library);
  // Only the canvas has a stretch factor, so it takes the height the hairline and the bench leave
  // over.
  stack->addWidget(canvas_, 1);
  divider_ = new Hairline(column_);
  divider_->setObjectName(QStringLiteral("develop.benchDivider"));
  stack->addWidget(divider_);
  benchSlot_ = new QWidget(column_);
  benchSlot_->setObjectName(QStringLiteral("develop.bench"));
  bareColumn(benchSlot_);
  stack->addWidget(benchSlot_);
  row->addWidget(column_, 1);

  dockedSlot_ = new QWidget(this);
  dockedSlot_->setObjectName(QStringLiteral("develop.dockedInspector"));
  bareColumn(dockedSlot_);
  row->addWidget(dockedSlot_);
  auto *handle = new InspectorResizeHandle([] { return AppDefaults::store().number(Keys::inspectorWidth); }, this);
  // The host gets no place in a layout here; arrange() at the end of the constructor parents it to
  // the docked slot or the canvas column.
  inspector_ = new InspectorHost(session_, handle);
  rail_ = new DevelopToolRail(session_, this);
  row->addWidget(rail_);

  auto *empty = new DevelopEmptyState(library.openPhoto);
  canvas_->setLayer(CanvasLayer::EmptyState, empty);
  const auto followPhoto = [this, empty] { empty->setVisible(!session_.photoId()); };
  // With the layer itself as context, the connection ends when that widget is destroyed, so the
  // captured pointer is not used after that.
  connect(&session_, &session::EditSession::photoIdChanged, empty, followPhoto);
  followPhoto();
  canvas_->setLayer(CanvasLayer::OpeningPreview, new OpeningPreviewLayer(session_, *canvas_));
  canvas_->setLayer(CanvasLayer::SplitDivider, new SplitDividerLayer(session_));
  canvas_->setLayer(CanvasLayer::CueBorders, new CanvasCueBorders(session_, *canvas_));
  canvas_->setLayer(CanvasLayer::LoupeReadout, new LoupeReadoutLayer(session_, *readouts_));
  canvas_->setLayer(CanvasLayer::WbPreviewReadout, new WbPreviewReadoutLayer(session_, *readouts_));
  if (latencyHudEnabled_) canvas_->setLayer(CanvasLayer::LatencyHud, new LatencyHudLayer(session_));
  // The canvas size is read at each hover, so a point is paired with the size in force at that
  // moment.
  connect(canvas_, &MetalCanvasView::hovered, readouts_,
          [this](std::optional<QPointF> point) { readouts_->hover(point, QSizeF(canvas_->size())); });

  // While a width is held here it overrides the stored one without touching the settings; an empty
  // value hands control back to the stored width.
  connect(handle, &InspectorResizeHandle::liveWidthChanged, this, [this](std::optional<double> width) {
    liveInspectorWidth_ = width;
    arrange();
  });
  // Only the store is written. The new width reaches the layout through onSettingChanged(), the
  // same route as a change made elsewhere.
  connect(handle, &InspectorResizeHandle::widthChosen, this,
          [](double width) { AppDefaults::store().setValue(Keys::inspectorWidth, width); });
  connect(&AppDefaults::store(), &AppDefaults::changed, this, &DevelopView::onSettingChanged);

  session::ViewportState &view = session_.viewport();
  // Presentation mode affects both the layout and the surround colour, so both are recomputed
  // together.
  const auto chromeChanged = [this] {
    arrange();
    canvas_->setSurround(effectiveSurround());
  };
  connect(&view, &session::ViewportState::canvasOnlyChanged, this, chromeChanged);
  connect(&view, &session::ViewportState::presentationChanged, this, chromeChanged);
  // The destination change is applied before the overlay is chosen, and installToolEditor() reads
  // the destination afresh, so it sees the state that step leaves behind.
  connect(&view, &session::ViewportState::destinationChanged, this, [this] {
    applyDestinationChange(session_, session_.viewport().destination());
    installToolEditor();
  });
  installToolEditor();

  // Drags are relayed in two steps, from the canvas to this view's signals and from there to the
  // session, so other listeners can connect to the view without knowing the canvas.
  const CanvasDrag &drag = canvas_->canvasDrag();
  connect(&drag, &CanvasDrag::whiteBalancePickRequested, this, &DevelopView::whiteBalancePickRequested);
  connect(&drag, &CanvasDrag::curveTargetDragged, this, &DevelopView::curveTargetDragged);
  connect(&drag, &CanvasDrag::curveTargetDragEnded, this, &DevelopView::curveTargetDragEnded);
  connect(this, &DevelopView::whiteBalancePickRequested, &session_, &session::EditSession::pickWhiteBalance);
  connect(this, &DevelopView::curveTargetDragged, &session_, &session::EditSession::curveTargetDrag);
  connect(this, &DevelopView::curveTargetDragEnded, &session_, &session::EditSession::endCurveTargetDrag);
  connect(canvas_, &MetalCanvasView::canvasNudge, &session_, &session::EditSession::nudgeCanvas);
  readouts_->setLoupeRequest([this](QPointF point) { return session_.samplePixel(point); });
  readouts_->setWbPreviewRequest([this](QPointF point) { return session_.previewWhiteBalance(point); });

  connect(&session_, &session::EditSession::photoPathChanged, this, &DevelopView::bindWindowFilePath);
  // The window is known only once the view is placed in it.
  QTimer::singleShot(0, this, &DevelopView::bindWindowFilePath);

  // A floating inspector is in no layout, so eventFilter() has to move it whenever the canvas
  // moves or changes size.
  canvas_->installEventFilter(this);
  canvas_->setSurround(effectiveSurround());
  arrange();
}

// Puts the overlay for the current destination on the canvas. An overlay of the right type is
// kept, so repeated calls do not throw away its state; going from Crop to Masks fails the cast and
// builds a new one. Destinations without an overlay pass null to the layer.
void DevelopView::installToolEditor() {
  QWidget *current = canvas_->layer(CanvasLayer::ToolEditor);
  QWidget *editor = nullptr;
  switch (session_.viewport().destination()) {
    case bridge::EditorDestination::Crop:
      if (qobject_cast<CropOverlayView *>(current)) return;
      editor = new CropOverlayView(session_);
      break;
    case bridge::EditorDestination::Masks:
      if (qobject_cast<MaskOverlayView *>(current)) return;
      editor = new MaskOverlayView(session_);
      break;
    case bridge::EditorDestination::Heal:
      if (qobject_cast<SpotOverlayView *>(current)) return;
      editor = new SpotOverlayView(session_);
      break;
    default: break;
  }
  canvas_->setLayer(CanvasLayer::ToolEditor, editor);
}

// Takes over the bench: the previous one is deleted once control returns to the event loop, so it
// may itself be the source of this call. Setting the same widget again changes nothing, and null
// leaves the slot hidden. bench_ must be updated before arrange(), which tests it.
void DevelopView::setBench(QWidget *bench) {
  if (bench_ == bench) return;
  if (bench_) bench_->deleteLater();
  bench_ = bench;
  if (bench) benchSlot_->layout()->addWidget(bench);
  arrange();
}

void DevelopView::setInspectorPanel(QWidget *panel) { inspector_->setPanel(panel); }
void DevelopView::setPresetsDrawer(QWidget *drawer) { inspector_->setPresetsDrawer(drawer); }
void DevelopView::setCanvasLayer(CanvasLayer layer, QWidget *widget) { canvas_->setLayer(layer, widget); }

bool DevelopView::chromeHidden() const {
  const session::ViewportState &view = session_.viewport();
  return view.canvasOnly() || view.presentation();
}

InspectorPresentation DevelopView::presentation() const {
  return resolveInspectorPresentation(AppDefaults::store().text(Keys::inspectorPresentation));
}

// A live width is used as it comes; only the stored one is clamped here.
double DevelopView::displayedInspectorWidth() const {
  if (liveInspectorWidth_) return *liveInspectorWidth_;
  return InspectorGeometry::clampedWidth(AppDefaults::store().number(Keys::inspectorWidth));
}

// Presentation overrides the user's choice with near black. Otherwise a stored text that matches
// no known surround falls back to Dim.
QColor DevelopView::effectiveSurround() const {
  if (session_.viewport().presentation()) return kit::color(kit::CanvasSurround::NearBlack);
  return kit::color(kit::canvasSurroundFromRawValue(AppDefaults::store().text(Keys::canvasSurround))
                        .value_or(kit::CanvasSurround::Dim));
}

void DevelopView::onSettingChanged(const QString &key) {
  if (key == Keys::inspectorWidth || key == Keys::inspectorPresentation) arrange();
  if (key == Keys::canvasSurround) canvas_->setSurround(effectiveSurround());
}

// Brings the chrome in line with the viewport and the settings, and can be called at any time.
// inspectorShownFloating_ remembers the last form shown: empty for none, true for floating, false
// for docked. Comparing it with the wanted form tells which animations are due.
void DevelopView::arrange() {
  const bool hidden = chromeHidden();
  const bool floating = presentation() == InspectorPresentation::Floating;
  // This must come before the inspector is resized, hidden or given a new parent, because
  // leaveInspector() reads its present parent, width and visibility.
  if (inspectorShownFloating_ && (hidden || *inspectorShownFloating_ != floating)) leaveInspector();
  divider_->setVisible(!hidden);
  benchSlot_->setVisible(!hidden && bench_);
  rail_->setVisible(!hidden);
  // Set before placeFloatingInspector(), which works from the inspector's width. Rounding makes
  // 319.6 into 320, where a plain cast would give 319.
  inspector_->setFixedWidth(int(std::lround(displayedInspectorWidth())));
  if (hidden) {
    inspector_->hide();
    dockedSlot_->hide();
    inspectorShownFloating_.reset();
    return;
  }
  if (floating) {
    // Changing a widget's parent hides it in Qt, which is why show() follows for both forms
    // further down.
    if (inspector_->parentWidget() != column_) inspector_->setParent(column_);
    dockedSlot_->hide();
    placeFloatingInspector();
    inspector_->raise();
  } else {
    if (inspector_->parentWidget() != dockedSlot_) {
      inspector_->setParent(dockedSlot_);
      dockedSlot_->layout()->addWidget(inspector_);
    }
    dockedSlot_->show();
  }
  inspector_->setFloating(floating);
  inspector_->show();
  // An empty optional differs from both true and false, so the first showing, or one after the
  // chrome was hidden, also counts as an entry. A call that changes only the width does not.
  if (inspectorShownFloating_ != floating) {
    inspectorShownFloating_ = floating;
    enter(inspector_);
  }
}

// Pins the inspector to the canvas's trailing edge. With a canvas of 1000×600 at the origin, a
// width of 300 and an inset of 12, it lands at x = 688, y = 12 and is 576 high. The height stops
// at 0 on a very short canvas. When docked, its geometry belongs to the slot's layout, hence the
// early return.
void DevelopView::placeFloatingInspector() {
  if (inspector_->parentWidget() != column_) return;
  const QRect area = canvas_->geometry();
  const int width = inspector_->width();
  inspector_->setGeometry(area.x() + area.width() - floatingInset - width, area.y() + floatingInset, width,
                          std::max(0, area.height() - 2 * floatingInset));
}

// Skipped while the view is not on screen, as in the constructor's own arrange() call.
void DevelopView::enter(QWidget *widget) {
  if (!isVisible()) return;
  // After the layout has placed it: in from its trailing side.
  QTimer::singleShot(0, widget,
                     [widget] { kit::enterWithMotion(widget, QPoint(widget->width(), 0), kit::Motion::surface()); });
}

// Needs the inspector still visible in its old form; otherwise there is nothing to animate.
void DevelopView::leaveInspector() {
  if (!isVisible() || !inspector_->isVisible()) return;
  // Out towards the trailing side, seen only where the form it leaves was:
  // the docked slot, or the canvas column it floated over.
  QWidget *area = inspector_->parentWidget();
  const QRect clip(area->mapTo(this, QPoint(0, 0)), area->size());
  kit::leaveWithMotion(inspector_, this, clip, QPoint(inspector_->width(), 0), kit::Motion::surface());
}

// Without a photo path an empty string is set, which clears the path of the previous photo from
// the window.
void DevelopView::bindWindowFilePath() { window()->setWindowFilePath(session_.photoPath().value_or(QString())); }

// Only watches: the event still goes on to the canvas by way of the base class's answer.
bool DevelopView::eventFilter(QObject *watched, QEvent *event) {
  if (watched == canvas_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    placeFloatingInspector();
  return QWidget::eventFilter(watched, event);
}

// The view may have been put into a window after the constructor's delayed call ran, so the path
// is set again on each show.
void DevelopView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  bindWindowFilePath();
}

}  // namespace vornel::develop
