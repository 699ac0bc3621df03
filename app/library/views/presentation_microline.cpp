/*
 * Draws the presentation caption and decides when it is seen. Signals from the session, its
 * viewport and the cull store all end in follow(), which passes the photo's name and marks to the
 * pill, places it and shows or hides the whole layer. The pill runs its own clock: a new name or a
 * show event starts the dwell timer, whose end fades the opacity effect to 0. Fading leaves the
 * widget visible in Qt's sense, so hiding the layer and fading the pill are separate states.
 */
#include "library/views/presentation_microline.h"

#include "kit/timing.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/motion.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "library/presentation_caption.h"
#include "library/store/library_store.h"
#include "library/views/cull_flag_tint.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "kit/gui/symbol_icon.h"
#include "library/cull_store.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace vornel::library {

using kit::Theme;

namespace {

// padX and padY apply on both sides, spacing goes before the group of stars and before the flag,
// and starSpacing goes between two stars.
constexpr double padX = 12, padY = 6, spacing = 10, starSpacing = 1;
constexpr double bottomInset = 30;

double starExtent() { return kit::symbolExtent(Theme::badgeStar()); }
double flagExtent() { return kit::symbolExtent(Theme::footnote()); }

}  // namespace

PresentationMicroline::PresentationMicroline(QWidget *parent)
    : QWidget(parent), opacity_(new QGraphicsOpacityEffect(this)) {
  setObjectName(QStringLiteral("presentation.microline"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  opacity_->setOpacity(1);
  setGraphicsEffect(opacity_);
  // The callback reads fade_ itself, so the animation must not step before this assignment is
  // complete.
  fade_ = std::make_unique<kit::AnimatedNumber>(this, 1.0, [this] { opacity_->setOpacity(fade_->value()); });
  dwell_.setSingleShot(true);
  connect(&dwell_, &QTimer::timeout, this, [this] { setShowing(false); });
  refreshSummary();
}

// Defined here because the header only forward-declares AnimatedNumber, and unique_ptr needs the
// complete type to delete it.
PresentationMicroline::~PresentationMicroline() = default;

void PresentationMicroline::setName(const QString &name) {
  // follow() passes the name again on every signal, so without this check a mere change of rating
  // would restart the dwell.
  if (name == name_) return;
  name_ = name;
  refreshSummary();
  updateGeometry();
  update();
  // Still true when the pill has faded out, since only its opacity changed, so a new name brings
  // it back. While the layer is hidden nothing starts here; showEvent() does it later.
  if (isVisible()) restartDwell();
}

void PresentationMicroline::setCull(const PhotoCullState &cull) {
  if (cull == cull_) return;
  cull_ = cull;
  refreshSummary();
  updateGeometry();
  update();
}

void PresentationMicroline::refreshSummary() { setAccessibleName(presentationCaptionSummary(name_, cull_)); }

// Starting a running QTimer restarts it, so the full dwell counts from the latest call.
void PresentationMicroline::restartDwell() {
  setShowing(true);
  dwell_.start(kit::timerIntervalMs(presentationCaptionDwell));
}

void PresentationMicroline::setShowing(bool showing) {
  // Holds the target and changes at once, while the opacity gets there over the animation.
  showing_ = showing;
  fade_->animateTo(showing ? 1.0 : 0.0, kit::Motion::surface());
}

// Covers the case setName() skips: presentation mode entered again on the same photo still shows
// the caption for a full dwell.
void PresentationMicroline::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  restartDwell();
}

void PresentationMicroline::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // A dwell cut short hides nothing; the next showing starts a new one.
  dwell_.stop();
}

// The widths added here must match what paintEvent() lays out, or the name is elided without need.
// With stars 10 wide, a rating of 3 adds 10 + 3 * 10 + 2 * 1 = 42; a rating below 1 adds nothing.
QSize PresentationMicroline::sizeHint() const {
  double width = padX + QFontMetricsF(Theme::captionMono()).horizontalAdvance(name_) + padX;
  if (cull_.rating >= 1) width += spacing + cull_.rating * starExtent() + (cull_.rating - 1) * starSpacing;
  if (systemImage(cull_.flag)) width += spacing + flagExtent();
  const double height = std::max({QFontMetricsF(Theme::captionMono()).height(), starExtent(), flagExtent()});
  return QSizeF(width, padY + height + padY).toSize();
}

void PresentationMicroline::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  kit::paintHudMaterial(painter, area);

  // The marks keep their room; the name gives way, cut in the middle.
  double marks = 0;
  if (cull_.rating >= 1) marks += spacing + cull_.rating * starExtent() + (cull_.rating - 1) * starSpacing;
  const std::optional<QString> flagSymbol = systemImage(cull_.flag);
  if (flagSymbol) marks += spacing + flagExtent();
  const QFontMetricsF metrics(Theme::captionMono());
  // For a pill 200 wide with 42 of marks, the name gets 200 - 24 - 42 = 134. The floor of 0 covers
  // a pill too narrow even for its marks.
  const double nameWidth = std::max(0.0, area.width() - 2 * padX - marks);
  const QString shown = metrics.elidedText(name_, Qt::ElideMiddle, nameWidth);
  painter.setFont(Theme::captionMono());
  painter.setPen(Theme::textPrimary());
  double x = padX;
  painter.drawText(QRectF(x, 0, nameWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
  // Moves on by the text as drawn, not by the room it had, so the marks follow a short name
  // directly. The limit keeps them in place if the elided text measures wider than its box.
  x += std::min(nameWidth, metrics.horizontalAdvance(shown));

  // Centres the symbol vertically at x, then moves x past it. The gaps are left to the caller.
  const auto drawSymbol = [&](const QString &symbol, double extent, const QColor &tint) {
    const QRectF box(x, (area.height() - extent) / 2, extent, extent);
    kit::symbolIcon(symbol, tint).paint(&painter, box.toAlignedRect());
    x += extent;
  };
  if (cull_.rating >= 1) {
    x += spacing;
    for (int star = 0; star < cull_.rating; ++star) {
      if (star > 0) x += starSpacing;
      drawSymbol(QStringLiteral("star.fill"), starExtent(), Theme::textSecondary());
    }
  }
  if (flagSymbol) {
    x += spacing;
    drawSymbol(*flagSymbol, flagExtent(), cullFlagTint(cull_.flag));
  }
}

PresentationCaptionLayer::PresentationCaptionLayer(LibraryStore &library, QWidget *parent)
    : QWidget(parent), library_(library), microline_(new PresentationMicroline(this)) {
  setObjectName(QStringLiteral("presentation.captionLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  session::EditSession &session = library.session();
  // Opening one photo may raise several of these signals. follow() can run for each, because the
  // pill's setters return early on equal values.
  for (auto changed : {&session::EditSession::photoIdChanged, &session::EditSession::photoPathChanged,
                       &session::EditSession::photoNameChanged})
    connect(&session, changed, this, &PresentationCaptionLayer::follow);
  connect(&session.viewport(), &session::ViewportState::presentationChanged, this, &PresentationCaptionLayer::follow);
  connect(&library.cullStore(), &CullStore::statesChanged, this, &PresentationCaptionLayer::follow);
  follow();
}

// The order matters: place() measures the pill, so name and marks go in first, and the layer is
// shown last with the pill already in position. While the layer is to be hidden, the pill keeps
// its old content.
void PresentationCaptionLayer::follow() {
  const session::EditSession &session = library_.session();
  const bool shown = session.viewport().presentation() && session.photoId().has_value();
  if (shown) {
    microline_->setName(session.photoName());
    // Marks are looked up by path, or by name for a photo without one.
    microline_->setCull(library_.cullStore().state(session.photoPath().value_or(session.photoName())));
    place();
  }
  setVisible(shown);
}

void PresentationCaptionLayer::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

void PresentationCaptionLayer::place() {
  const QSize natural = microline_->sizeHint();
  // The pill may shrink to keep a margin on each side. If padWindow were 16, a 400 px layer would
  // cut a 500 px pill to 368.
  const int width = std::min(natural.width(), std::max(0, this->width() - 2 * int(Theme::padWindow)));
  // In a layer 600 high, a pill 28 high gets y = 600 - 30 - 28 = 542, so its bottom edge lies 30
  // above the layer's.
  microline_->setGeometry((this->width() - width) / 2, this->height() - int(bottomInset) - natural.height(), width,
                          natural.height());
}

}  // namespace vornel::library
