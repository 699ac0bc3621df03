/*
 * Builds a foldable group of controls: a hand-painted header row above a body widget. The open
 * state lives in the application settings, not in the widgets. A header click writes it through a
 * binding, the store's changed signal leads to follow(), and that folds the body and turns the
 * chevron, so sections with one key move together. The touched and hover states stay in the
 * header, where they drive the dot, the highlight and the reset button. Size hint, painting and
 * the dot's rectangle share the spacing constants and must agree on them.
 */
#include "kit/views/collapsible_section.h"

#include "kit/views/buttons.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "basics/app_defaults.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace vornel::kit {

namespace {

constexpr double sectionRowSpacing = 6;
constexpr double sectionPadX = 4;
constexpr double sectionPadY = 3;
constexpr double chevronFrame = 7;
constexpr double symbolFrame = 16;
constexpr double dotSide = 5;
constexpr double headerIndent = 8;
const QString dotTip = QStringLiteral("This group has edits");

// Letter spacing changes the measured width, so size hints and painting must both use the same
// tracked font.
QFont tracked(QFont font, double spacing) {
  font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

// Looks at the Alt flag alone, so Ctrl+Alt passes as well.
bool soloModifiers(Qt::KeyboardModifiers modifiers) { return modifiers.testFlag(Qt::AltModifier); }

}  // namespace

SectionLabel::SectionLabel(const QString &text, QWidget *parent) : QWidget(parent), text_(text) {
  setAccessibleName(text);
}

QSize SectionLabel::sizeHint() const {
  // Measures the same capitals and spacing that paintEvent() draws; a difference would cut the
  // text or leave a gap.
  const QFontMetricsF metrics(tracked(Theme::footnoteStrong(), 0.8));
  return QSize(int(std::ceil(metrics.horizontalAdvance(text_.toUpper()))), int(std::ceil(metrics.height())));
}

void SectionLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setFont(tracked(Theme::footnoteStrong(), 0.8));
  painter.setPen(Theme::textTertiary());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_.toUpper());
}

// The chevron and the dot start at their current values instead of animating in. chevron_ reads
// expanded_ and dot_ reads options_, so those two members have to stay declared before the
// animated numbers.
SectionHeaderButton::SectionHeaderButton(const QString &title, Binding<bool> expanded, Options options, QWidget *parent)
    : QAbstractButton(parent),
      title_(title),
      expanded_(std::move(expanded)),
      options_(std::move(options)),
      hover_(this, 0, [this] { update(); }),
      chevron_(this, expanded_.get() ? 1 : 0, [this] { update(); }),
      dot_(this, options_.touched ? 1 : 0, [this] { update(); }) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  reset_ = new SymbolButton(QStringLiteral("arrow.counterclockwise"), Theme::micro(), Theme::textTertiary(),
                            QSize(16, 16), this);
  reset_->setToolTip(QStringLiteral("Reset ") + title);
  reset_->setAccessibleName(QStringLiteral("Reset ") + title);
  connect(reset_, &QAbstractButton::clicked, this, [this] {
    if (options_.onReset) options_.onReset();
  });
  updateReset();
}

QString SectionHeaderButton::shownTitle() const { return options_.uppercased ? title_.toUpper() : title_; }

QFont SectionHeaderButton::titleFont() const {
  const QFont base = options_.titleFont.value_or(Theme::micro());
  return options_.uppercased ? tracked(base, 0.5) : base;
}

// Room for the dot and the reset button is counted even when neither shows, so the hint does not
// change with the touched state. With a symbol and a 60 px title: 8 + 7 + 6 + 60 = 81, 103 with
// the symbol, 120 with the dot and its gaps, then the reset button's width.
QSize SectionHeaderButton::sizeHint() const {
  const QFontMetricsF metrics(titleFont());
  double width = sectionPadX * 2 + chevronFrame + sectionRowSpacing + metrics.horizontalAdvance(shownTitle());
  if (!options_.systemImage.isEmpty()) width += symbolFrame + sectionRowSpacing;
  width += sectionRowSpacing + dotSide + sectionRowSpacing + reset_->width();
  const double height = std::max({metrics.height(), symbolExtent(Theme::caption()), double(reset_->height())});
  return QSize(int(std::ceil(width)), int(std::ceil(height + sectionPadY * 2)));
}

// Asks for no width, so a long title does not keep a panel from getting narrower.
QSize SectionHeaderButton::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void SectionHeaderButton::setTouched(bool touched) {
  if (options_.touched == touched) return;
  options_.touched = touched;
  dot_.animateTo(touched ? 1 : 0, Motion::surface());
  updateReset();
}

void SectionHeaderButton::refresh() { chevron_.animateTo(expanded_.get() ? 1 : 0, Motion::surface()); }

// Repeats paintEvent()'s horizontal steps, so change both together. Without a symbol, a 50 px
// title puts the left edge at 4 + 7 + 6 + 50 + 6 = 73. The result is empty as soon as touched is
// cleared, while the painted dot may still be fading.
QRectF SectionHeaderButton::dotRect() const {
  if (!options_.touched) return {};
  double x = sectionPadX + chevronFrame + sectionRowSpacing;
  if (!options_.systemImage.isEmpty()) x += symbolFrame + sectionRowSpacing;
  x += QFontMetricsF(titleFont()).horizontalAdvance(shownTitle()) + sectionRowSpacing;
  return QRectF(x, (height() - dotSide) / 2, dotSide, dotSide);
}

void SectionHeaderButton::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  const double hover = hover_.value();
  if (hover > 0) {
    QPainterPath shape;
    shape.addRoundedRect(bounds, Theme::radiusSm, Theme::radiusSm);
    painter.fillPath(shape, withOpacity(Theme::surfaceRaised(), 0.5 * hover));
  }
  const double midY = bounds.center().y();
  double x = sectionPadX;

  const double chevron = symbolExtent(Theme::micro());
  painter.save();
  // The origin moves to the chevron's centre so that it turns in place: 0 points right, 0.5 is
  // turned by 45 degrees, 1 points down.
  painter.translate(x + chevronFrame / 2, midY);
  painter.rotate(90 * chevron_.value());
  paintSymbol(painter, QRectF(-chevron / 2, -chevron / 2, chevron, chevron), QStringLiteral("chevron.right"),
              mixColors(Theme::textDisabled(), Theme::textTertiary(), hover));
  painter.restore();
  x += chevronFrame + sectionRowSpacing;

  if (!options_.systemImage.isEmpty()) {
    const double symbol = symbolExtent(Theme::caption());
    paintSymbol(painter, QRectF(x + (symbolFrame - symbol) / 2, midY - symbol / 2, symbol, symbol),
                options_.systemImage, mixColors(Theme::textTertiary(), Theme::textSecondary(), hover));
    x += symbolFrame + sectionRowSpacing;
  }

  const QFont font = titleFont();
  painter.setFont(font);
  painter.setPen(mixColors(Theme::textTertiary(), Theme::textSecondary(), hover));
  const double titleWidth = QFontMetricsF(font).horizontalAdvance(shownTitle());
  // The box is 1 px wider than the text, but x advances by the measured width alone, as in
  // dotRect().
  painter.drawText(QRectF(x, bounds.top(), titleWidth + 1, bounds.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
  x += titleWidth + sectionRowSpacing;

  // Tests the animated value, not the touched flag, so that the dot can fade out after the flag is
  // cleared.
  if (dot_.value() > 0) {
    const QPointF centre(x + dotSide / 2, midY);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Theme::accentLine(), 0.5 * dot_.value()));
    painter.drawEllipse(centre, dotSide / 2 + 2, dotSide / 2 + 2);  // the glow
    painter.setBrush(withOpacity(Theme::accent(), dot_.value()));
    painter.drawEllipse(centre, dotSide / 2, dotSide / 2);
  }
}

// Alt without a solo action falls through to the plain toggle. The closing refresh() turns the
// chevron even when the binding's write calls nothing back.
void SectionHeaderButton::activate(Qt::KeyboardModifiers modifiers) {
  if (soloModifiers(modifiers) && options_.onSolo) {
    options_.onSolo();
  } else {
    expanded_.write(!expanded_.get());
  }
  refresh();
}

// The down state must be read before the base handler runs, since that clears it. A press dragged
// off the header, or one of another button, toggles nothing.
void SectionHeaderButton::mouseReleaseEvent(QMouseEvent *event) {
  // The click is handled here, with the modifiers of its own event.
  const bool inside = isDown() && hitButton(event->position().toPoint()) && event->button() == Qt::LeftButton;
  QAbstractButton::mouseReleaseEvent(event);
  if (inside) activate(event->modifiers());
}

// The caller owns the menu. Its actions have this header as their context, so they are
// disconnected if it goes away. Solo and expand re-read the bound state afterwards because they
// may have changed it.
std::unique_ptr<QMenu> SectionHeaderButton::makeContextMenu() {
  auto menu = std::make_unique<QMenu>();
  if (options_.onSolo)
    menu->addAction(QStringLiteral("Show Only ") + title_, this, [this] {
      options_.onSolo();
      refresh();
    });
  if (options_.onExpandAll) {
    menu->addAction(QStringLiteral("Expand All"), this, [this] {
      options_.onExpandAll();
      refresh();
    });
  }
  if (options_.onReset) {
    menu->addSeparator();
    menu->addAction(QStringLiteral("Reset ") + title_, this, [this] { options_.onReset(); });
  }
  return menu;
}

void SectionHeaderButton::contextMenuEvent(QContextMenuEvent *event) {
  const std::unique_ptr<QMenu> menu = makeContextMenu();
  if (!menu->isEmpty()) menu->exec(event->globalPos());
}

void SectionHeaderButton::enterEvent(QEnterEvent *event) {
  hovering_ = true;
  hover_.animateTo(1, Motion::press());
  updateReset();
  QAbstractButton::enterEvent(event);
}

void SectionHeaderButton::leaveEvent(QEvent *event) {
  hovering_ = false;
  hover_.animateTo(0, Motion::press());
  updateReset();
  QAbstractButton::leaveEvent(event);
}

void SectionHeaderButton::resizeEvent(QResizeEvent *event) {
  // The reset button is in no layout, so it is placed by hand: in a 200 px row a 16 px button
  // lands at 200 - 16 - 4 = 180.
  reset_->move(width() - reset_->width() - int(sectionPadX), (height() - reset_->height()) / 2);
  QAbstractButton::resizeEvent(event);
}

bool SectionHeaderButton::event(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(event);
    if (dotRect().adjusted(-3, -3, 3, 3).contains(help->pos()))
      QToolTip::showText(help->globalPos(), dotTip, this);
    else
      QToolTip::hideText();
    // Consumed in either case, so the base class's own tooltip handling does not run.
    return true;
  }
  return QAbstractButton::event(event);
}

// With a reset action the button stays visible to Qt and is hidden by opacity alone; it is
// disabled then too, so an unseen button cannot fire. A touched header shows it without hover.
void SectionHeaderButton::updateReset() {
  const bool shown = options_.onReset && (options_.touched || hovering_);
  reset_->setVisible(bool(options_.onReset));
  reset_->setEnabled(shown);
  reset_->setOpacity(shown ? 1 : 0);
}

// The storage key is taken before the options are moved from, which relies on storageKey_ being
// declared before options_. The body is reparented to the section; a null body leaves just the
// header.
CollapsibleSection::CollapsibleSection(const QString &title, QWidget *body, Options options, QWidget *parent)
    : QWidget(parent),
      title_(title),
      storageKey_(options.storageKey.isEmpty() ? title : options.storageKey),
      options_(std::move(options)),
      body_(body) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(int(sectionRowSpacing));

  SectionHeaderButton::Options header;
  header.systemImage = options_.systemImage;
  header.touched = options_.touched;
  header.titleFont = options_.titleFont;
  header.uppercased = options_.uppercased;
  header.onReset = options_.onReset;
  // Without a family both callbacks stay unset, so Alt-click only toggles and the menu lacks the
  // two entries.
  if (!options_.soloTitles.isEmpty()) {
    header.onSolo = [this] { solo(title_); };
    header.onExpandAll = [this] { solo(std::nullopt); };
  }
  header_ = new SectionHeaderButton(
      title, Binding<bool>{[this] { return isExpanded(); }, [this](bool open) { setExpanded(open); }},
      std::move(header), this);
  auto *headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(options_.titleFont ? 0 : int(headerIndent), 0, 0, 0);
  headerRow->addWidget(header_);
  column->addLayout(headerRow);
  if (body_) {
    body_->setParent(this);
    column->addWidget(body_);
  }

  // Also catches writes made by other sections or by solo(); other keys are ignored.
  connect(&shell::AppDefaults::store(), &shell::AppDefaults::changed, this, [this](const QString &key) {
    if (key == shell::AppStorageKeys::sectionExpanded(storageKey_)) follow(Motion::surface());
  });
  follow(std::nullopt);
}

bool CollapsibleSection::isExpanded() const {
  return shell::AppDefaults::store().sectionExpanded(storageKey_, options_.initiallyExpanded);
}

// Writes the setting only; the fold itself happens in follow().
void CollapsibleSection::setExpanded(bool expanded) {
  shell::AppDefaults::store().setSectionExpanded(storageKey_, expanded);
}

void CollapsibleSection::setTouched(bool touched) { header_->setTouched(touched); }

// Titles serve directly as storage keys here. With titles A, B, C and only = B, A and C are closed
// and B is opened; with no value all three open.
void CollapsibleSection::solo(const std::optional<QString> &only) {
  for (const QString &title : std::as_const(options_.soloTitles)) {
    shell::AppDefaults::store().setSectionExpanded(title, !only || title == *only);
  }
  // This section's own key may differ from its title, in which case the loop did not reach it.
  setExpanded(true);
}

void CollapsibleSection::follow(const std::optional<MotionSpec> &motion) {
  if (body_) foldWithMotion(body_, isExpanded(), motion);
  header_->refresh();
}

}  // namespace vornel::kit
