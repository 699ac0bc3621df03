#pragma once

// The Develop screen: the canvas column (the canvas with its layers, and the
// bench under a divider), the inspector docked beside it or floating over its
// top-trailing corner, and the tool rail at the trailing edge. It keeps the
// window's file path on the open photo, resets the viewport and comparisons
// when the tool changes, and gives the canvas its surround colour. The
// inspector width, its presentation and the surround are settings, followed
// as they change. It holds no document state.

#include "develop/develop_library_actions.h"
#include "develop/inspector_geometry.h"
#include "develop/views/canvas_layer.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class CanvasReadouts;
class DevelopToolRail;
class InspectorHost;
class MetalCanvasView;

class DevelopView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int floatingInset = 12;
  static constexpr int minimumCanvasWidth = 300;

  DevelopView(session::EditSession &session, DevelopLibraryActions library, QWidget *parent = nullptr);

  MetalCanvasView *canvas() const { return canvas_; }
  DevelopToolRail *toolRail() const { return rail_; }
  InspectorHost *inspector() const { return inspector_; }
  QWidget *canvasColumn() const { return column_; }
  // The loupe and white-balance preview under the pointer; their samples
  // are requested through it.
  CanvasReadouts &readouts() const { return *readouts_; }
  // The render-latency display, switched on for this view's lifetime when
  // it was made.
  bool latencyHudEnabled() const { return latencyHudEnabled_; }

  // The parts other pieces fill.
  void setBench(QWidget *bench);
  void setInspectorPanel(QWidget *panel);
  void setPresetsDrawer(QWidget *drawer);
  void setCanvasLayer(CanvasLayer layer, QWidget *widget);

  // The bench, divider, inspector and rail step aside for canvas-only mode
  // and presentation.
  bool chromeHidden() const;
  InspectorPresentation presentation() const;
  // The inspector's width, resize handle included: the live width during a
  // drag, else the stored one clamped.
  double displayedInspectorWidth() const;
  QColor effectiveSurround() const;

 signals:
  // The armed canvas drag's requests; the session carries them out.
  void whiteBalancePickRequested(QPointF normalizedPoint);
  void curveTargetDragged(QPointF startNormalized, double dyFraction);
  void curveTargetDragEnded();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void onSettingChanged(const QString &key);
  void arrange();
  void placeFloatingInspector();
  void enter(QWidget *widget);
  void leaveInspector();
  void bindWindowFilePath();
  // The editor the tool shows over the canvas, made anew when the tool
  // changes; none in Edit and Presets.
  void installToolEditor();

  session::EditSession &session_;
  QWidget *column_;
  MetalCanvasView *canvas_;
  QWidget *divider_;
  QWidget *benchSlot_;
  QPointer<QWidget> bench_;
  QWidget *dockedSlot_;
  InspectorHost *inspector_;
  DevelopToolRail *rail_;
  CanvasReadouts *readouts_;
  const bool latencyHudEnabled_;
  std::optional<double> liveInspectorWidth_;
  // What was arranged last, so only a change moves the inspector.
  std::optional<bool> inspectorShownFloating_;
};

}  // namespace vornel::develop
