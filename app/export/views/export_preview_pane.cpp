/*
 * Paints the preview picture with its caption and badge, and keeps a busy indicator in the middle
 * while there is no picture. The preview's signal runs follow(), which toggles the indicator and
 * repaints; the controller's signal only repaints. Each paint reads the picture and the batch
 * count afresh, so the pane has no copy of either to keep in step.
 */
#include "export/views/export_preview_pane.h"

#include "export/controller/export_controller.h"
#include "export/controller/export_sheet_preview.h"
#include "export/controller/export_sheet_texts.h"
#include "kit/views/busy_indicator.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vornel::exporting {

using kit::Theme;

namespace {

constexpr double imageInset = 24;
constexpr double overlayInset = 16;

QFont previewCaptionFont() {
  QFont font = Theme::footnoteStrong();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return font;
}

}  // namespace

ExportPreviewPane::ExportPreviewPane(ExportController &controller, ExportSheetPreview &preview, QWidget *parent)
    : QWidget(parent), controller_(controller), preview_(preview), busy_(new kit::BusyIndicator(16, this)) {
  setObjectName(QStringLiteral("export.preview"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connect(&preview, &ExportSheetPreview::imageChanged, this, &ExportPreviewPane::follow);
  // The badge follows the batch; the picture itself changes only with the preview.
  connect(&controller, &ExportController::changed, this, qOverload<>(&QWidget::update));
  // The preview may already have its picture, in which case no signal need come to hide the
  // indicator.
  follow();
}

QString ExportPreviewPane::badgeText() const {
  const qint64 count = controller_.batchCount();
  // A batch of one still gets its badge; a count of 0 gives none.
  return count >= 1 ? ExportSheetTexts::countOf(1, count) : QString();
}

void ExportPreviewPane::follow() {
  // Only a missing image shows the indicator. One that is there but null hides it, and paintEvent
  // then leaves the stage bare.
  busy_->setVisible(!preview_.image());
  update();
}

void ExportPreviewPane::resizeEvent(QResizeEvent *) {
  busy_->move((width() - busy_->width()) / 2, (height() - busy_->height()) / 2);
}

void ExportPreviewPane::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), Theme::stage());

  if (const auto &image = preview_.image(); image && !image->isNull()) {
    const QRectF room = QRectF(rect()).adjusted(imageInset, imageInset, -imageInset, -imageInset);
    QSizeF fitted = QSizeF(image->size());
    // In a room of 392 by 352, a 3000 by 2000 picture becomes 392 by about 261. A picture smaller
    // than the room is enlarged to it.
    fitted.scale(room.size(), Qt::KeepAspectRatio);
    const QRectF target(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, *image);
  }

  const QFont caption = previewCaptionFont();
  painter.setFont(caption);
  painter.setPen(Theme::textTertiary());
  const QFontMetricsF captionMetrics(caption);
  // The point given is the baseline, so the ascent is added to put the top of the line at the
  // inset.
  painter.drawText(QPointF(overlayInset, overlayInset + captionMetrics.ascent()), QStringLiteral("PREVIEW"));

  const QString badge = badgeText();
  if (badge.isEmpty()) return;
  const QFontMetricsF badgeMetrics(Theme::captionMono());
  // The text is drawn centred, so this leaves 8 pixels at either side and 5 above and below.
  const QSizeF badgeSize(badgeMetrics.horizontalAdvance(badge) + 16, badgeMetrics.height() + 10);
  const QRectF badgeRect(QPointF(width() - overlayInset - badgeSize.width(), overlayInset), badgeSize);
  kit::paintHudMaterial(painter, badgeRect, Theme::radiusLg);
  painter.setFont(Theme::captionMono());
  painter.setPen(Theme::textPrimary());
  painter.drawText(badgeRect, Qt::AlignCenter, badge);
}

}  // namespace vornel::exporting
