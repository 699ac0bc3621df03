#pragma once

// The two pointer readouts over the Develop canvas: the loupe (the colour
// under the pointer) and, while the white-balance pick is armed, the
// preview of the balance a click would set. The canvas's hover decides which
// one samples, and whether either is cleared; arming or disarming the pick
// clears both. Each has its pump, so fast motion never queues requests.

#include "bridge/engine_replies.h"
#include "develop/readout_pump.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class CanvasReadouts : public QObject {
  Q_OBJECT

 public:
  using LoupeRequest = ReadoutPump<QList<double>>::Request;
  using WbPreviewRequest = ReadoutPump<bridge::WbData>::Request;

  explicit CanvasReadouts(session::EditSession &session, QObject *parent = nullptr);

  // What samples the pixel and previews the balance at an image-normalised
  // point; without them the readouts stay empty.
  void setLoupeRequest(LoupeRequest request) { loupe_.setRequest(std::move(request)); }
  void setWbPreviewRequest(WbPreviewRequest request) { wbPreview_.setRequest(std::move(request)); }

  // The pointer at a canvas point of a canvas of that size, or none once it
  // has left the canvas.
  void hover(std::optional<QPointF> canvasPoint, QSizeF canvasSize);

  const std::optional<QList<double>> &loupe() const { return loupe_.readout(); }
  const std::optional<bridge::WbData> &wbPreview() const { return wbPreview_.readout(); }
  const ReadoutPump<QList<double>> &loupePump() const { return loupe_; }
  const ReadoutPump<bridge::WbData> &wbPreviewPump() const { return wbPreview_; }

 signals:
  void loupeChanged();
  void wbPreviewChanged();

 private:
  void followArm();

  session::EditSession &session_;
  ReadoutPump<QList<double>> loupe_;
  ReadoutPump<bridge::WbData> wbPreview_;
  bool wbPickWasActive_ = false;
};

// Where a readout is placed: the frame whose top-trailing corner (inset by
// the readout's padding) it sits in. The displayed image when it fills more
// than 70 % of the canvas each way, else the whole canvas; never thinner
// than one point.
QRectF readoutAnchorFrame(const QRectF &displayedImage, QSizeF canvasSize);
inline constexpr double readoutPadding = 12;

}  // namespace vornel::develop
