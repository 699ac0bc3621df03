/*
 * Shows small cards of text over the canvas: the loupe's colour, the white-balance preview and the
 * render latency. Each layer has a refresh closure that turns the current reading into a
 * ReadoutCard::Content, gives it to the card and then calls follow, which places the card and
 * shows or hides it. The content has to be set before follow, because the card takes its size from
 * the content and its place may depend on that size. The loupe and white-balance cards also
 * refresh when the picture moves or changes; the latency card stays in its corner.
 */
#include "develop/views/canvas_readout_layers.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "develop/canvas_geometry.h"
#include "develop/canvas_readouts.h"
#include "develop/readout_texts.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/motion.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {

using kit::Theme;

namespace {

constexpr double swatchSide = 22;
constexpr double swatchRadius = 3;
constexpr double swatchGap = 8;
constexpr double readoutRowGap = 1;
constexpr double cardRadius = 5;

// Spacing counts between runs only: advances of 10, 30 and 20 with a spacing of 6 give 60 + 12 =
// 72. The max keeps an empty row at 0 instead of subtracting a gap.
double runsWidth(const ReadoutCard::Row &row, const QFontMetricsF &metrics, int spacing) {
  double width = 0;
  for (const ReadoutCard::Run &run : row.runs) width += metrics.horizontalAdvance(run.text);
  return width + spacing * std::max<qsizetype>(0, row.runs.size() - 1);
}

ReadoutCard::Content loupeContent(const QList<double> &rgb) {
  ReadoutCard::Content content;
  content.swatch = swatchColor(rgb);
  content.font = Theme::footnoteMono();
  for (const LoupeRow &row : loupeRows(rgb))
    content.rows.append({{{row.letter, Theme::textTertiary()},
                          {row.value, Theme::textSecondary()},
                          {row.percent, Theme::textTertiary()}}});
  return content;
}

ReadoutCard::Content wbPreviewContent(const bridge::WbData &preview, bool isRaw) {
  ReadoutCard::Content content;
  content.swatch = swatchColor(preview.sampleRgb);
  content.font = Theme::footnoteMono();
  content.rows.append({{{wbPreviewText(preview, isRaw), Theme::textSecondary()}}});
  return content;
}

// Sets no swatch, so the card is sized and painted as text alone. The colour of the figure tells
// whether latencyIsFast accepts it.
ReadoutCard::Content latencyContent(const session::RenderLatencySample &sample) {
  ReadoutCard::Content content;
  content.font = Theme::captionMono();
  content.padding = QMargins(8, 5, 8, 5);
  content.rows.append(
      {{{sample.label.toUpper(), Theme::textTertiary()},
        {latencyText(sample.milliseconds), latencyIsFast(sample.milliseconds) ? Theme::success() : Theme::warn()}}});
  return content;
}

}  // namespace

ReadoutCard::ReadoutCard(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  kit::applyCardShadow(this);
}

void ReadoutCard::setContent(Content content) {
  content_ = std::move(content);
  // No layout manages the card, so it takes its new size here, at once; the layers read that size
  // when they place it.
  resize(sizeHint());
  update();
}

// Joins the runs of a row with one space whatever the spacing on screen, so the runs "R", "128"
// and "50%" read as "R 128 50%".
QStringList ReadoutCard::rowTexts() const {
  QStringList texts;
  for (const Row &row : content_.rows) {
    QStringList runs;
    for (const Run &run : row.runs) runs.append(run.text);
    texts.append(runs.join(u' '));
  }
  return texts;
}

// The measurements here and in paintEvent have to agree: a change to the row gap, the swatch or
// the spacing in one alone would cut off or shift the text.
QSize ReadoutCard::sizeHint() const {
  const QFontMetricsF metrics(content_.font);
  double width = 0;
  for (const Row &row : content_.rows) width = std::max(width, runsWidth(row, metrics, content_.runSpacing));
  double height =
      content_.rows.size() * metrics.height() + readoutRowGap * std::max<qsizetype>(0, content_.rows.size() - 1);
  if (content_.swatch) {
    width += swatchSide + swatchGap;
    // The swatch sets a minimum height: a single row 14 high still gets 22, while three such rows
    // need 3 * 14 + 2 = 44 and keep that.
    height = std::max(height, swatchSide);
  }
  const QMargins &pad = content_.padding;
  // toSize rounds to the nearest whole number, so a width of 71.4 would become 71 and lose part of
  // the text. The extra point makes it 72.
  return QSizeF(width + pad.left() + pad.right(), height + pad.top() + pad.bottom()).toSize() + QSize(1, 0);
}

void ReadoutCard::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  kit::paintHudMaterial(painter, QRectF(rect()), cardRadius);
  const QMargins &pad = content_.padding;
  const QRectF inner = QRectF(rect()).adjusted(pad.left(), pad.top(), -pad.right(), -pad.bottom());
  double x = inner.left();
  if (content_.swatch) {
    const QRectF swatch(x, inner.center().y() - swatchSide / 2, swatchSide, swatchSide);
    QPainterPath path;
    path.addRoundedRect(swatch, swatchRadius, swatchRadius);
    // Painted only when the content has a swatch, so the optional can be dereferenced here.
    painter.fillPath(path, *content_.swatch);
    QPen outline(kit::withOpacity(Qt::white, 0.15), 1);
    outline.setCapStyle(Qt::FlatCap);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(path, outline);
    x += swatchSide + swatchGap;
  }
  painter.setFont(content_.font);
  const QFontMetricsF metrics(content_.font);
  const double textHeight =
      content_.rows.size() * metrics.height() + readoutRowGap * std::max<qsizetype>(0, content_.rows.size() - 1);
  // Centres the block of rows beside the swatch. One row 14 high in an inner height of 22 starts 4
  // below the top.
  double y = inner.center().y() - textHeight / 2;
  for (const Row &row : content_.rows) {
    double runX = x;
    for (const Run &run : row.runs) {
      painter.setPen(run.color);
      // drawText takes the baseline, not the top of the line, so the ascent is added.
      painter.drawText(QPointF(runX, y + metrics.ascent()), run.text);
      runX += metrics.horizontalAdvance(run.text) + content_.runSpacing;
    }
    y += metrics.height() + readoutRowGap;
  }
}

ReadoutLayer::ReadoutLayer(session::EditSession &session, ReadoutCard *card, QWidget *parent)
    : QWidget(parent), session_(session), card_(card) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // The subclasses create the card without a parent; from here on the layer owns it and deletes it
  // with its other children.
  card_->setParent(this);
  // An explicit hide keeps the card from appearing together with the layer before there is a
  // reading to show.
  card_->hide();
}

void ReadoutLayer::follow(bool shown) {
  // The place is updated on each call while a reading exists, even if the card is already up, so
  // it keeps up with the picture. Only a change between shown and hidden gets past the next line
  // to the motion.
  if (shown) card_->move(cardPlace());
  // Asks about the card relative to this layer, so the answer holds even while the layer itself is
  // hidden.
  if (shown == card_->isVisibleTo(this)) return;
  // The leaving motion is started before the card is hidden, the entering one after it is shown.
  if (!shown) kit::leaveWithMotion(card_, this, {}, {}, kit::Motion::surface());
  card_->setVisible(shown);
  if (shown) kit::enterWithMotion(card_, {}, kit::Motion::surface());
}

void ReadoutLayer::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The place can depend on the layer's size, so a visible card is placed anew. A hidden one is
  // placed when follow next shows it.
  if (card_->isVisibleTo(this)) card_->move(cardPlace());
}

namespace {

// Top-trailing in the anchor frame, inset by the readout padding.
QPoint anchoredPlace(const session::EditSession &session, QSize canvas, QSize card) {
  const QRectF frame = readoutAnchorFrame(session.canvasMap(QSizeF(canvas)).rect(), QSizeF(canvas));
  return QPointF(frame.right() - readoutPadding - card.width(), frame.top() + readoutPadding).toPoint();
}

// The picture moves with the zoom and pan, and changes shape with the photo,
// its crop and the destination (the Crop and Masks tools show it uncropped).
template <typename Layer>
void followPicture(Layer *layer, session::EditSession &session, std::function<void()> refresh) {
  // The layer is the context of these connections, so they end when it is destroyed and refresh is
  // not called on a dead layer.
  QObject::connect(&session.viewport(), &session::ViewportState::zoomScaleChanged, layer, refresh);
  QObject::connect(&session.viewport(), &session::ViewportState::panOffsetChanged, layer, refresh);
  QObject::connect(&session.viewport(), &session::ViewportState::destinationChanged, layer, refresh);
  QObject::connect(&session, &session::EditSession::photoSizeChanged, layer, refresh);
  QObject::connect(&session, &session::EditSession::docChanged, layer, refresh);
}

}  // namespace

LoupeReadoutLayer::LoupeReadoutLayer(session::EditSession &session, const CanvasReadouts &readouts, QWidget *parent)
    : ReadoutLayer(session, new ReadoutCard(nullptr), parent) {
  setObjectName(QStringLiteral("develop.loupeReadout"));
  // Holds a reference to the readouts, and the session's signals run it as well as theirs, so the
  // readouts have to outlive this layer.
  const auto refresh = [this, &readouts] {
    if (readouts.loupe()) card()->setContent(loupeContent(*readouts.loupe()));
    follow(readouts.loupe().has_value());
  };
  connect(&readouts, &CanvasReadouts::loupeChanged, this, refresh);
  followPicture(this, session, refresh);
  // Picks up a reading that was there before the connections. It has to run in this constructor,
  // not the base's, because follow calls the virtual cardPlace, which reaches this class's version
  // only from here on.
  refresh();
}

QPoint LoupeReadoutLayer::cardPlace() const { return anchoredPlace(session_, size(), card()->size()); }

WbPreviewReadoutLayer::WbPreviewReadoutLayer(session::EditSession &session, const CanvasReadouts &readouts,
                                             QWidget *parent)
    : ReadoutLayer(session, new ReadoutCard(nullptr), parent) {
  setObjectName(QStringLiteral("develop.wbPreviewReadout"));
  // Works as in the loupe layer, with the same demand on the lifetime of the readouts. The text
  // also depends on whether the photo is raw, which is read at each refresh.
  const auto refresh = [this, &readouts] {
    if (readouts.wbPreview()) card()->setContent(wbPreviewContent(*readouts.wbPreview(), session_.isRaw()));
    follow(readouts.wbPreview().has_value());
  };
  connect(&readouts, &CanvasReadouts::wbPreviewChanged, this, refresh);
  followPicture(this, session, refresh);
  refresh();
}

QPoint WbPreviewReadoutLayer::cardPlace() const { return anchoredPlace(session_, size(), card()->size()); }

LatencyHudLayer::LatencyHudLayer(session::EditSession &session, QWidget *parent)
    : ReadoutLayer(session, new ReadoutCard(nullptr), parent) {
  setObjectName(QStringLiteral("develop.latencyHud"));
  // Without a sample the card is hidden and its old content left as it is. Zoom and pan are not
  // followed, since the place does not depend on the picture.
  const auto refresh = [this] {
    const std::optional<session::RenderLatencySample> &sample = session_.analysis().lastRenderLatency();
    if (sample) card()->setContent(latencyContent(*sample));
    follow(sample.has_value());
  };
  connect(&session_.analysis(), &session::AnalysisState::lastRenderLatencyChanged, this, refresh);
  refresh();
}

// A fixed distance from the layer's top left corner, whatever the size of the canvas or the card.
QPoint LatencyHudLayer::cardPlace() const { return {inset, inset}; }

}  // namespace vornel::develop
