/*
 * Shows a ToastCenter's items as a stack of cards that slide in and out. Each itemsChanged signal
 * runs follow(), which matches cards to items by id, sends off those whose item has gone and
 * creates the new ones; layoutCards() then enters or moves each card. Cards are siblings of the
 * overlay, not its children, because the overlay lets mouse events through and its children would
 * lose their clicks too. A departing card leaves the map at once and deletes itself after its
 * slide.
 */
#include "kit/views/toast_overlay.h"

#include "kit/views/accessibility_settings.h"
#include "kit/views/buttons.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/motion.h"
#include "kit/views/overlay_host.h"
#include "kit/views/symbol.h"
#include "kit/views/text_lines.h"
#include "kit/views/theme.h"
#include "kit/views/toast_kind_style.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace vornel::kit {

namespace {

constexpr double padTop = 9;
constexpr double padLeading = 11;
constexpr double padTrailing = 7;
constexpr double toastRowSpacing = 10;
constexpr double closeSide = 18;
// A toast is read once and then it is gone: its message is never cut.
constexpr int messageLines = std::numeric_limits<int>::max();
constexpr double sweepWidth = 1.5;

}  // namespace

// One toast: symbol, message (wrapped to every line it needs) and a close
// button on a floating card; a celebratory card flashes its gradient border once.
class ToastCard : public QWidget {
 public:
  ToastCard(const ToastItem &item, QWidget *parent, std::function<void()> onDismiss)
      : QWidget(parent),
        item_(item),
        presence_(this, 0, [this] { presenceChanged(); }),
        sweep_(this, 0, [this] { update(); }) {
    setAccessibleName(item.message);
    setFixedWidth(int(ToastOverlay::cardWidth));
    close_ = new SymbolButton(QStringLiteral("xmark"), Theme::footnoteBold(), Theme::textTertiary(),
                              QSize(int(closeSide), int(closeSide)), this);
    close_->setToolTip(QStringLiteral("Dismiss"));
    close_->setAccessibleName(QStringLiteral("Dismiss"));
    connect(close_, &QAbstractButton::clicked, this, std::move(onDismiss));

    const double symbol = symbolExtent(Theme::labelStrong());
    // With the 13 pixel symbol this is cardWidth - 11 - 7 - 13 - 18 - 20, or cardWidth - 69.
    const double maxText =
        ToastOverlay::cardWidth - padLeading - padTrailing - symbol - closeSide - toastRowSpacing * 2;
    lines_ = wrappedLines(item.message, Theme::caption(), maxText, messageLines);
    const QFontMetricsF metrics(Theme::caption());
    for (const QString &line : lines_) textWidth_ = std::max(textWidth_, metrics.horizontalAdvance(line));
    // Rounding up leaves room for the widest line, and the cap keeps the close button inside the
    // card.
    textWidth_ = std::min(std::ceil(textWidth_), maxText);
    const double textHeight = metrics.lineSpacing() * std::max<qsizetype>(1, lines_.size());
    setFixedHeight(int(std::ceil(std::max({symbol, textHeight, closeSide}) + padTop * 2)));
    // The button follows the text, so a short message brings it inward. At full text width it
    // starts at 11 + 13 + 10 + (cardWidth - 69) + 10 = cardWidth - 25, leaving padTrailing after
    // its 18 pixels.
    close_->move(int(padLeading + symbol + toastRowSpacing + textWidth_ + toastRowSpacing),
                 int((height() - closeSide) / 2));

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(withOpacity(Qt::black, 0.28));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);
    repaintOnAccessibilityChange(this);
  }

  const ToastItem &item() const { return item_; }
  bool isLeaving() const { return leaving_; }
  bool hasEntered() const { return entered_; }

  void enter(QPoint restingPosition) {
    resting_ = restingPosition;
    entered_ = true;
    presence_.animateTo(1, Motion::surface());
    // Places the card at its offset position before show(), so it does not first appear at the
    // parent's corner.
    presenceChanged();
    show();
    raise();
    if (item_.kind == ToastKind::Celebratory) {
      sweep_.animateTo(1, std::nullopt);
      sweep_.animateTo(0, Motion::celebrate());
    }
  }

  // Leaves the presence animation alone, so a card still sliding in carries on towards its new
  // place.
  void moveTo(QPoint restingPosition) {
    resting_ = restingPosition;
    presenceChanged();
  }

  void leave() {
    leaving_ = true;
    // The dismiss callback points to the overlay, which no longer tracks or deletes a leaving
    // card, so the button must not fire during the slide out.
    close_->setEnabled(false);
    presence_.animateTo(0, Motion::surface());
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    paintHudMaterial(painter, bounds, Theme::radius);

    const double symbol = symbolExtent(Theme::labelStrong());
    paintSymbol(painter, QRectF(padLeading, (height() - symbol) / 2, symbol, symbol), toastSystemImage(item_.kind),
                toastTint(item_.kind));

    const QFontMetricsF metrics(Theme::caption());
    painter.setFont(Theme::caption());
    painter.setPen(Theme::textPrimary());
    const double textLeft = padLeading + symbol + toastRowSpacing;
    double y = (height() - metrics.lineSpacing() * double(lines_.size())) / 2;
    for (const QString &line : lines_) {
      // drawText takes the baseline, hence the ascent added to the line's top.
      painter.drawText(QPointF(textLeft, y + metrics.ascent()), line);
      y += metrics.lineSpacing();
    }

    if (sweep_.value() > 0) {
      QPen pen(QBrush(horizontalGradient(Theme::halation(), bounds)), sweepWidth);
      painter.setPen(pen);
      painter.setOpacity(sweep_.value());
      // A pen is centred on its path: insetting by 0.75 keeps the full 1.5 stroke within the
      // widget.
      const double half = sweepWidth / 2;
      painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), Theme::radius - half, Theme::radius - half);
    }
  }

 private:
  void presenceChanged() {
    // Enters from, and leaves to, the trailing edge.
    const double offset =
        (1 - std::clamp(presence_.value(), 0.0, 1.0)) * (ToastOverlay::cardWidth + ToastOverlay::edgeInset);
    // At presence 0 the card's left edge lies exactly on the overlay's right edge; at 1 it is at
    // rest.
    move(resting_ + QPoint(int(std::lround(offset)), 0));
    // A card that is entering also starts at 0, so leaving_ is needed to tell them apart.
    // deleteLater() is used because this runs inside the animation's own callback.
    if (leaving_ && presence_.value() <= 0) deleteLater();
  }

  ToastItem item_;
  QStringList lines_;
  double textWidth_ = 0;
  SymbolButton *close_ = nullptr;
  QPoint resting_;
  bool entered_ = false;
  bool leaving_ = false;
  AnimatedNumber presence_;
  AnimatedNumber sweep_;
};

ToastOverlay::ToastOverlay(ToastCenter *center, QWidget *parent) : QWidget(parent), center_(center) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  coverParent(this);
  connect(center, &ToastCenter::itemsChanged, this, &ToastOverlay::follow);
  // Picks up toasts already in the center, since the signal reports only later changes.
  follow();
}

ToastOverlay::~ToastOverlay() {
  // The parent owns the cards, so they would outlive the overlay. One the parent has already
  // destroyed reads as null here.
  for (const QPointer<ToastCard> &card : std::as_const(cards_)) delete card.data();
}

QWidget *ToastOverlay::cardFor(const QUuid &id) const {
  const QPointer<ToastCard> card = cards_.value(id);
  return card && !card->isLeaving() ? card.data() : nullptr;
}

void ToastOverlay::follow() {
  if (!center_ || !parentWidget()) return;
  const QList<ToastItem> &items = center_->items();
  for (auto it = cards_.begin(); it != cards_.end();) {
    const bool kept =
        std::any_of(items.begin(), items.end(), [&it](const ToastItem &item) { return item.id == it.key(); });
    if (!kept) {
      if (it.value()) it.value()->leave();
      // Erasing now lets layoutCards() close the gap while the card is still sliding away.
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  for (const ToastItem &item : items) {
    // A known id keeps its card as built, even if its item's message has changed.
    if (cards_.contains(item.id)) continue;
    auto *card = new ToastCard(item, parentWidget(), [this, id = item.id] {
      if (center_) center_->dismiss(id);
    });
    cards_.insert(item.id, card);
  }
  layoutCards();
}

void ToastOverlay::layoutCards() {
  if (!center_) return;
  // Cards use the parent's coordinates, so the overlay's own position is added.
  const QPoint origin = geometry().topLeft();
  double y = edgeInset;
  for (const ToastItem &item : center_->items()) {
    ToastCard *card = cards_.value(item.id);
    if (!card) continue;
    const QPoint resting = origin + QPoint(int(std::lround(width() - edgeInset - cardWidth)), int(std::lround(y)));
    if (card->hasEntered())
      card->moveTo(resting);
    else
      card->enter(resting);
    y += card->height() + cardSpacing;
  }
}

void ToastOverlay::resizeEvent(QResizeEvent *) { layoutCards(); }

// As siblings, the cards do not move along with the overlay.
void ToastOverlay::moveEvent(QMoveEvent *) { layoutCards(); }

}  // namespace vornel::kit
