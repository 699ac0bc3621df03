#pragma once

// The Develop canvas's view state: zoom relative to the fit, pan, the
// comparison switches, the armed click mode, the curve editor, the tool shown
// and the workspace's display flags. The edit session changes it; the canvas,
// overlays, inspector and toolbar read it.

#include "document/curves.h"
#include "basics/editor_destination.h"
#include "kit/assign_notifying.h"
#include "session/canvas_arm.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

namespace vornel::session {

class ViewportState : public QObject {
  Q_OBJECT
  Q_PROPERTY(double zoomScale READ zoomScale NOTIFY zoomScaleChanged)
  Q_PROPERTY(QPointF panOffset READ panOffset NOTIFY panOffsetChanged)
  Q_PROPERTY(bool showBefore READ showBefore WRITE setShowBefore NOTIFY showBeforeChanged)
  Q_PROPERTY(double splitFraction READ splitFraction WRITE setSplitFraction NOTIFY splitFractionChanged)
  Q_PROPERTY(bool showReference READ showReference WRITE setShowReference NOTIFY showReferenceChanged)
  Q_PROPERTY(
      bool curveEditorVisible READ curveEditorVisible WRITE setCurveEditorVisible NOTIFY curveEditorVisibleChanged)
  Q_PROPERTY(bool canvasOnly READ canvasOnly WRITE setCanvasOnly NOTIFY canvasOnlyChanged)
  Q_PROPERTY(bool presentation READ presentation WRITE setPresentation NOTIFY presentationChanged)
  Q_PROPERTY(int revealNonce READ revealNonce NOTIFY revealChanged)

 public:
  explicit ViewportState(QObject *parent = nullptr) : QObject(parent) {}

  double zoomScale() const { return zoomScale_; }
  QPointF panOffset() const { return panOffset_; }
  bool showBefore() const { return showBefore_; }
  double splitFraction() const { return splitFraction_; }
  bool showReference() const { return showReference_; }
  CanvasArm arm() const { return arm_; }
  bridge::CurveChannel curveChannel() const { return curveChannel_; }
  bool curveEditorVisible() const { return curveEditorVisible_; }
  bridge::EditorDestination destination() const { return destination_; }
  bool canvasOnly() const { return canvasOnly_; }
  bool presentation() const { return presentation_; }
  const std::optional<QString> &revealGroup() const { return revealGroup_; }
  int revealNonce() const { return revealNonce_; }

  bool wbPickActive() const { return arm_ == CanvasArm::WbPick; }
  bool curveTargetActive() const { return arm_ == CanvasArm::CurveTarget; }
  bool maskColorPickActive() const { return arm_ == CanvasArm::MaskColorPick; }

  // Zoom and pan are stored at once, so requests and readers see the final
  // values. With `animated` the change goes with the surface motion: while
  // its signals are emitted, changeIsAnimated() is true, and views that
  // animate may run it.
  void setZoomAndPan(double zoomScale, QPointF panOffset, bool animated = false);
  void setPanOffset(QPointF panOffset, bool animated = false);
  bool changeIsAnimated() const { return animating_; }

  void setShowBefore(bool on);
  void setSplitFraction(double fraction);
  void setShowReference(bool on);
  void setArm(CanvasArm arm);
  void setCurveChannel(bridge::CurveChannel channel);
  void setCurveEditorVisible(bool visible);
  // The tool shown and the zoom and pan it shows the photo at, all stored
  // before any is announced, so that a reader of one sees the others that
  // go with it.
  void setDestination(bridge::EditorDestination destination, double zoomScale, QPointF panOffset);
  void setDestination(bridge::EditorDestination destination) { setDestination(destination, zoomScale_, panOffset_); }
  void setCanvasOnly(bool on);
  void setPresentation(bool on);
  // Asks the inspector to scroll the group into view, again if it is the same.
  void reveal(const QString &group);

 signals:
  void zoomScaleChanged();
  void panOffsetChanged();
  void showBeforeChanged();
  void splitFractionChanged();
  void showReferenceChanged();
  void armChanged();
  void curveChannelChanged();
  void curveEditorVisibleChanged();
  void destinationChanged();
  void canvasOnlyChanged();
  void presentationChanged();
  void revealChanged();

 private:
  template <class T>
  void assign(T &field, const T &value, void (ViewportState::*changed)()) {
    kit::assignNotifying(*this, field, value, changed);
  }

  double zoomScale_ = 0;
  QPointF panOffset_{};
  bool showBefore_ = false;
  double splitFraction_ = -1;
  bool showReference_ = false;
  CanvasArm arm_ = CanvasArm::None;
  bridge::CurveChannel curveChannel_ = bridge::CurveChannel::Rgb;
  bool curveEditorVisible_ = false;
  bridge::EditorDestination destination_ = bridge::EditorDestination::Edit;
  bool canvasOnly_ = false;
  bool presentation_ = false;
  std::optional<QString> revealGroup_{};
  int revealNonce_ = 0;
  bool animating_ = false;
};

}  // namespace vornel::session
