#include "develop/views/opening_preview_layer.h"

#include "develop/readback_arrangement.h"
#include "develop/views/metal_canvas_view.h"
#include "session/edit_session.h"

#include <QPainter>

namespace vornel::develop {

OpeningPreviewLayer::OpeningPreviewLayer(session::EditSession &session, const MetalCanvasView &canvas, QWidget *parent)
    : QWidget(parent), session_(session), canvas_(canvas), fade_(this, 0, [this] {
        update();
        setVisible(fade_.value() > 0);
      }) {
  setObjectName(QStringLiteral("develop.canvas.openingPreview"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(&session_, &session::EditSession::openingPreviewChanged, this, &OpeningPreviewLayer::follow);
  follow();
}

void OpeningPreviewLayer::follow() {
  const std::optional<QImage> &preview = session_.openingPreview();
  if (preview) image_ = preview->convertToFormat(QImage::Format_RGB32);
  fade_.animateTo(preview ? 1 : 0, kit::Motion::surface());
  setVisible(fade_.value() > 0 || preview);
  update();
}

void OpeningPreviewLayer::paintEvent(QPaintEvent *) {
  if (fade_.value() <= 0) return;
  QPainter painter(this);
  painter.setOpacity(fade_.value());
  painter.fillRect(rect(), canvas_.surround());
  if (image_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(readbackImageRect(image_.deviceIndependentSize(), QSizeF(size()), session_.displayInset(), 0, {}),
                    image_);
}

}  // namespace vornel::develop
