/*
 * Draws a vertical strip of icon buttons, built from the command catalogue, that switch the
 * session's destination. A click only asks the session to move; the signals of the session and its
 * viewport then call refresh(), which sets the active and enabled state of the buttons from what
 * the session reports. RailButton eases between its looks with two animated numbers, one for
 * hovering and one for being active, and paintLabel() blends the fills from both and the tint from
 * the active one.
 */
#include "develop/views/develop_tool_rail.h"

#include "develop/inspector_geometry.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_command.h"
#include "basics/gui/key_sequence.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vornel::develop {

using bridge::EditorDestination;
using kit::Theme;

namespace {

constexpr double labelHeight = 42;
constexpr double labelSpacing = 3;
constexpr double disabledOpacity = 0.4;

// A short horizontal rule between the tools and Presets.
class RailDivider : public QWidget {
 public:
  // In the 9-high widget the 1-high rule at y = 4 leaves 4 above and 4 below.
  explicit RailDivider(QWidget *parent) : QWidget(parent) { setFixedSize(28, 9); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 4, width(), 1), kit::withOpacity(Qt::white, Theme::hairlineOpacity * 1.5));
  }
};

}  // namespace

RailButton::RailButton(const QString &icon, const QString &title, const std::optional<QString> &shortcut,
                       QWidget *parent)
    : PressableButton(parent),
      icon_(icon),
      hover_(this, 0, [this] { update(); }),
      activeLook_(this, 0, [this] { update(); }) {
  setText(title);
  setAccessibleName(title);
  // A title "Edit" with a shortcut "E" gives "Edit (E)"; without a shortcut the title stands
  // alone.
  setToolTip(shortcut ? title + QStringLiteral(" (") + *shortcut + QStringLiteral(")") : title);
  // Clicking the rail leaves keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
}

// refresh() calls this on every button whenever it runs, so the early return lets only a real
// switch start the animation.
void RailButton::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  activeLook_.animateTo(active ? 1 : 0, kit::Motion::press());
}

void RailButton::setDisabledLook(bool disabled) { setEnabled(!disabled); }

// hoverChanged() does nothing on a disabled button, so one disabled under the pointer would keep
// its hover look. It is cleared here, at the moment of disabling.
void RailButton::changeEvent(QEvent *event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled() && hovering_) {
    hovering_ = false;
    hover_.animateTo(0, kit::Motion::press());
  }
  PressableButton::changeEvent(event);
}

void RailButton::hoverChanged() {
  if (!isEnabled()) return;
  hovering_ = isHovering();
  hover_.animateTo(hovering_ ? 1 : 0, kit::Motion::press());
}

// Gives the settled colour at once, with active taking precedence over hovering, while
// paintLabel() fades the tint in.
QColor RailButton::foreground() const {
  if (active_) return Theme::accent();
  return hovering_ ? Theme::textPrimary() : Theme::textSecondary();
}

// The 6 taken off matches the rail's left and right margins of 3 each.
QSize RailButton::sizeHint() const { return QSize(int(InspectorGeometry::railWidth - 6), int(labelHeight)); }

void RailButton::paintLabel(QPainter &painter, const QRectF &rect) {
  // Multiplying rather than setting keeps any opacity already on the painter: 0.5 becomes 0.2.
  if (!isEnabled()) painter.setOpacity(painter.opacity() * disabledOpacity);
  // The hover fill gives way as the active one comes in: hover 1 at active 0.25 paints the raised
  // surface at 0.75, and at active 1 nothing of it is left.
  const double active = activeLook_.value(), hover = hover_.value() * (1 - active);
  QPainterPath shape;
  shape.addRoundedRect(rect, Theme::radius, Theme::radius);
  if (active > 0) painter.fillPath(shape, kit::withOpacity(Theme::accentSoft(), active));
  if (hover > 0) painter.fillPath(shape, kit::withOpacity(Theme::surfaceRaised(), hover));
  if (active > 0) kit::strokeInsideBorder(painter, rect, Theme::radius, kit::withOpacity(Theme::accentLine(), active));

  const QColor rest = hovering_ ? Theme::textPrimary() : Theme::textSecondary();
  const QColor tint = kit::mixColors(rest, Theme::accent(), active);
  const double symbol = kit::symbolExtent(Theme::iconRail());
  const QFontMetricsF metrics(Theme::micro());
  // Symbol, gap and title are centred as one block: a symbol of 20 and a text line of 12 make 20 +
  // 3 + 12 = 35, so the symbol starts 17.5 above the centre.
  const double contentHeight = symbol + labelSpacing + metrics.height();
  const double top = rect.center().y() - contentHeight / 2;
  kit::paintSymbol(painter, QRectF(rect.center().x() - symbol / 2, top, symbol, symbol), icon_, tint);
  painter.setFont(Theme::micro());
  painter.setPen(tint);
  const QRectF titleRect(rect.left(), top + symbol + labelSpacing, rect.width(), metrics.height());
  painter.drawText(titleRect, Qt::AlignCenter | Qt::TextSingleLine,
                   metrics.elidedText(text(), Qt::ElideRight, rect.width()));
}

DevelopToolRail::DevelopToolRail(session::EditSession &session, QWidget *parent) : QWidget(parent), session_(session) {
  setObjectName(DevelopAccessibilityIdentifiers::toolRail);
  setAccessibleName(QStringLiteral("Tools"));
  setFixedWidth(int(InspectorGeometry::railWidth));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(3, 8, 3, 8);
  column->setSpacing(4);
  // Appends to buttons_ and commands_ together, since refresh() pairs them by index. The command's
  // address is kept, so the catalogue entry must outlive the rail.
  const auto addButton = [&](const shell::AppCommand &command, auto action) {
    const QString shortcut = shell::shortcutLabel(command.shortcut);
    auto *button = new RailButton(command.icon, command.title,
                                  shortcut.isEmpty() ? std::nullopt : std::optional<QString>(shortcut), this);
    button->setObjectName(DevelopAccessibilityIdentifiers::toolRail + QLatin1Char('.') + command.id);
    connect(button, &QAbstractButton::clicked, this, action);
    column->addWidget(button);
    buttons_.append(button);
    commands_.append(&command);
  };
  for (const shell::AppCommand &command : shell::CommandCatalog::developTools()) {
    // Entries without a destination, or with one that is not a tool, get no button from this loop;
    // Presets is added after the divider.
    if (!command.destination || !bridge::isTool(*command.destination)) continue;
    const EditorDestination destination = *command.destination;
    addButton(command, [this, destination] { session_.go(destination); });
  }
  column->addWidget(new RailDivider(this), 0, Qt::AlignHCenter);
  if (const shell::AppCommand *presets = shell::CommandCatalog::command(EditorDestination::Presets))
    addButton(*presets, [this] { session_.togglePresets(); });
  column->addStretch(1);

  connect(&session_.viewport(), &session::ViewportState::destinationChanged, this, &DevelopToolRail::refresh);
  connect(&session_, &session::EditSession::photoIdChanged, this, &DevelopToolRail::refresh);
  refresh();
}

void DevelopToolRail::refresh() {
  const EditorDestination shown = session_.viewport().destination();
  for (qsizetype i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setActive(commands_[i]->destination == shown);
    buttons_[i]->setDisabledLook(!commands_[i]->isEnabled(session_.photoId()));
  }
}

void DevelopToolRail::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QRectF bounds(rect());
  kit::paintRailFoundation(painter, bounds);
  // Drawn after the foundation, which would otherwise paint over this one-pixel line.
  painter.fillRect(QRectF(0, 0, 1, height()), kit::withOpacity(Qt::white, Theme::hairlineOpacity));
}

}  // namespace vornel::develop
