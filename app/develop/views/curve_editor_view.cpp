/*
 * Shows a tone curve editor: a plot with draggable points, a readout, a targeting switch, a
 * channel picker and presets. Mouse and key input on the plot and clicks on the buttons go to the
 * model or a binding first, and the handler then calls refresh, which updates the widgets and
 * schedules a repaint of the plot. Curves, channel and targeting state are read through bindings,
 * so after a change made elsewhere the widgets need a refresh call to catch up.
 */
#include "develop/views/curve_editor_view.h"

#include "kit/views/accessible_factory.h"
#include "develop/views/curve_header_layout.h"
#include "document/mono_interp.h"
#include "kit/views/adaptive_grid.h"
#include "kit/views/arrow_keys.h"
#include "kit/views/bordered_button.h"
#include "kit/views/segmented_well.h"
#include "kit/views/text_colour.h"
#include "kit/views/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vornel::develop {

using bridge::CurveChannel;
using kit::Theme;

const QString CurveEditorView::targetToolTip =
    QStringLiteral("Targeted adjustment — drag up/down on the photo to bend the curve at that tone");
const QString CurveEditorView::caption = QStringLiteral(
    "Drag to move · click empty area to add · double-click a point to remove · arrow keys nudge the selected point");

namespace {

// 97 samples make 96 equal steps, so both ends of the curve are hit exactly and sample 48 lies at
// x = 0.5.
constexpr int curveSamples = 97;
constexpr double plotRadius = 4;
constexpr int headerSpacing = 6;

QColor channelColor(CurveChannel channel) {
  switch (channel) {
    case CurveChannel::Rgb: return Theme::textPrimary();
    case CurveChannel::R: return Theme::histR();
    case CurveChannel::G: return Theme::histG();
    case CurveChannel::B: return Theme::histB();
  }
  // Reached only by a value outside the enum, as the switch returns for the named channels.
  return Theme::textPrimary();
}

// Samples the interpolated curve in plot coordinates. Widget y grows downwards, so the value is
// flipped: in a plot 200 high, 0.75 lands at y = 50. The clamp keeps an interpolated value outside
// 0 to 1 from leaving the plot.
QPainterPath curvePath(const QList<bridge::CurvePointM> &points, QSizeF size) {
  const bridge::MonoInterp curve(points);
  QPainterPath path;
  for (int i = 0; i < curveSamples; ++i) {
    const double x = double(i) / (curveSamples - 1);
    const double y = std::clamp(curve.eval(x), 0.0, 1.0);
    const QPointF at(size.width() * x, size.height() * (1 - y));
    if (i == 0)
      path.moveTo(at);
    else
      path.lineTo(at);
  }
  return path;
}

void nudgeWithLiveModifiers(CurveEditorModel &model, int dx, int dy) {
  // Asks the window system which keys are held now, where the event would give the modifiers from
  // the time it was made.
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  model.nudgeSelected(dx, dy, held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::AltModifier));
}

// The plot as assistive technology sees it: one adjustable element whose
// increase and decrease nudge the selected point up and down.
class AccessiblePlot : public QAccessibleWidget {
 public:
  AccessiblePlot(CurvePlot *plot, CurveEditorView *editor)
      : QAccessibleWidget(plot, QAccessible::Slider), editor_(editor) {}

  // Name and value are asked of the model on each call, so they need no update here when a point
  // moves.
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return editor_->model().accessibilityName();
    if (kind == QAccessible::Value) return editor_->model().accessibilityValue();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return 0; }
  QAccessibleInterface *child(int) const override { return nullptr; }
  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  void doAction(const QString &name) override {
    // Both modifier flags are false, so an action moves the point by the plain step whatever keys
    // are held.
    if (name == increaseAction())
      editor_->model().nudgeSelected(0, +1, false, false);
    else if (name == decreaseAction())
      editor_->model().nudgeSelected(0, -1, false, false);
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

 private:
  // Not owned. It is an ancestor of the plot, found by the factory below on its way up the
  // parents.
  CurveEditorView *editor_;
};

// Qt offers objects of other kinds here too, and null leaves them to another factory. The same
// holds for a plot with no editor above it, since the interface cannot work without the editor's
// model.
QAccessibleInterface *accessiblePlotFactory(const QString &, QObject *object) {
  auto *plot = qobject_cast<CurvePlot *>(object);
  if (!plot) return nullptr;
  for (QWidget *up = plot->parentWidget(); up; up = up->parentWidget()) {
    if (auto *editor = qobject_cast<CurveEditorView *>(up)) return new AccessiblePlot(plot, editor);
  }
  return nullptr;
}

}  // namespace

CurvePlot::CurvePlot(CurveEditorView &editor, QWidget *parent) : QWidget(parent), editor_(editor) {
  kit::installAccessibleFactory<accessiblePlotFactory>();
  // Takes focus by click as well as by Tab, so the arrow keys work on a point right after it is
  // clicked.
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Makes a layout ask heightForWidth for the plot's height instead of relying on the size hint
  // alone.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CurvePlot::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF size = QSizeF(this->size());
  const QRectF bounds(QPointF(0, 0), size);
  QPainterPath frame;
  frame.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), plotRadius, plotRadius);
  // Everything up to the restore is clipped to the rounded frame. The frame's own line comes after
  // it, because the clip would take away the outer half of the stroke.
  painter.save();
  painter.setClipPath(frame);
  painter.fillRect(bounds, Theme::instrumentBg());

  const CurveChannel shown = editor_.channel();
  if (const auto histogram = editor_.histogram()) {
    const QPolygonF polygon = CurveEditorModel::histogramPolygon(*histogram, shown, size);
    if (!polygon.isEmpty()) {
      const QColor fill = shown == CurveChannel::Rgb ? kit::withOpacity(Theme::textDisabled(), 0.5)
                                                     : kit::withOpacity(channelColor(shown), 0.3);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      painter.drawPolygon(polygon);
    }
  }

  QPen grid(Theme::textFaint(), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.setPen(grid);
  // Five lines each way, at 0, a quarter, a half, three quarters and the full size; the outermost
  // lie on the border, where the clip cuts them in part.
  for (int k = 0; k <= 4; ++k) {
    painter.drawLine(QPointF(size.width() * k / 4, 0), QPointF(size.width() * k / 4, size.height()));
    painter.drawLine(QPointF(0, size.height() * k / 4), QPointF(size.width(), size.height() * k / 4));
  }
  grid.setDashPattern({3 / 0.5, 3 / 0.5});  // dash lengths count in pen widths
  painter.setPen(grid);
  // From bottom left to top right: the curve that leaves every tone as it is.
  painter.drawLine(QPointF(0, size.height()), QPointF(size.width(), 0));

  const bridge::CurvesM curves = editor_.curves();
  painter.setBrush(Qt::NoBrush);
  for (CurveChannel other : bridge::allCurveChannels) {
    // A channel still at its two endpoints would only repeat the diagonal, so it is left out. The
    // others are drawn faintly and first, which keeps the shown channel on top.
    if (other == shown || curves[other] == bridge::CurvesM::endpoints) continue;
    painter.setPen(QPen(kit::withOpacity(channelColor(other), 0.22), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(curvePath(curves[other], size));
  }
  const QColor color = channelColor(shown);
  painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(curvePath(curves[shown], size));

  const QList<bridge::CurvePointM> &points = curves[shown];
  const std::optional<int> selected = editor_.model().selectedIndex();
  for (int i = 0; i < points.size(); ++i) {
    // An empty optional equals no index, so without a selection no point is marked.
    const bool isSelected = selected == i;
    const double diameter = isSelected ? 9 : 7;
    painter.setPen(QPen(isSelected ? Theme::accent() : Theme::instrumentBg(), isSelected ? 2 : 1.5));
    painter.setBrush(color);
    // drawEllipse takes radii, so the diameters of 9 and 7 are halved. The y flip matches the one
    // in curvePath, which keeps the points on their curve.
    painter.drawEllipse(QPointF(size.width() * points[i].x, size.height() * (1 - points[i].y)), diameter / 2,
                        diameter / 2);
  }
  painter.restore();

  painter.setBrush(Qt::NoBrush);
  painter.setPen(hasFocus() ? QPen(Theme::accentLine(), 1) : QPen(Theme::surfaceRaised(), 0.5));
  painter.drawPath(frame);
}

void CurvePlot::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragStart_ = event->position();
  // A press is sent as a drag of zero length, so a plain click and the start of a drag take the
  // same path through the model.
  editor_.model().dragChanged(*dragStart_, event->position(), QSizeF(size()));
  editor_.refresh();
}

void CurvePlot::mouseMoveEvent(QMouseEvent *event) {
  // dragStart_ is set by a left press alone, so moves without one go to the base class. While it
  // is set, the model gets the original start point with each new position.
  if (!dragStart_) return QWidget::mouseMoveEvent(event);
  editor_.model().dragChanged(*dragStart_, event->position(), QSizeF(size()));
  editor_.refresh();
}

void CurvePlot::mouseReleaseEvent(QMouseEvent *event) {
  if (!dragStart_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The exchange empties dragStart_ while handing its value on, so moves after the release no
  // longer count as part of the drag.
  editor_.model().dragEnded(*std::exchange(dragStart_, std::nullopt), event->position(),
                            CurveEditorModel::Clock::now());
  editor_.refresh();
}

void CurvePlot::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Up: nudgeWithLiveModifiers(editor_.model(), 0, +1); break;
    case Qt::Key_Down: nudgeWithLiveModifiers(editor_.model(), 0, -1); break;
    case Qt::Key_Left: nudgeWithLiveModifiers(editor_.model(), -1, 0); break;
    case Qt::Key_Right: nudgeWithLiveModifiers(editor_.model(), +1, 0); break;
    // The base class ignores a key it has no use for, which lets a parent widget handle it. The
    // return also skips the refresh, as nothing has changed.
    default: return QWidget::keyPressEvent(event);
  }
  editor_.refresh();
}

bool CurvePlot::event(QEvent *event) {
  // Without a selected point the arrows stay the menus' photo navigation.
  if (kit::isArrowShortcutOverride(event) && editor_.model().selectedIndex()) {
    // Accepting the override makes Qt send the arrow to keyPressEvent as an ordinary key instead
    // of triggering a shortcut bound to it.
    event->accept();
    return true;
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();  // the focus ring
  return QWidget::event(event);
}

// model_ is built from the members curves_ and channel_, because the parameters have been moved
// from by then; those members must stay declared ahead of it. shownChannel_ starts at the current
// channel, so the first refresh does not report a change.
CurveEditorView::CurveEditorView(kit::Binding<bridge::CurvesM> curves, Histogram histogram,
                                 kit::Binding<bridge::CurveChannel> channel, kit::Binding<bool> targetActive,
                                 std::function<void()> onChange, QWidget *parent)
    : QWidget(parent),
      curves_(std::move(curves)),
      histogram_(std::move(histogram)),
      channel_(std::move(channel)),
      targetActive_(std::move(targetActive)),
      model_(curves_, channel_, std::move(onChange)),
      shownChannel_(channel_.get()) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto *header = new CurveHeaderLayout(headerSpacing);
  readout_ = new QLabel(this);
  readout_->setFont(Theme::footnoteMono());
  kit::setTextColour(*readout_, Theme::textSecondary());
  // refresh hides the readout through this effect instead of hide(), so the label keeps its place
  // in the header.
  readout_->setGraphicsEffect(new QGraphicsOpacityEffect(readout_));
  // As wide as the widest point, so that nothing moves while a point does.
  readout_->setFixedWidth(
      int(std::ceil(QFontMetricsF(readout_->font()).horizontalAdvance(CurveEditorModel::readoutPlaceholder))));
  header->addWidget(readout_);
  targetToggle_ = new kit::BorderedButton(QString(), QStringLiteral("scope"), Theme::caption(), this);
  targetToggle_->setToolTip(targetToolTip);
  targetToggle_->setAccessibleName(QStringLiteral("Targeted adjustment"));
  connect(targetToggle_, &QAbstractButton::clicked, this, [this] {
    // Flips the value read at the moment of the click, so a change made elsewhere since the last
    // refresh is respected.
    targetActive_.write(!targetActive_.get());
    refresh();
  });
  header->addWidget(targetToggle_);
  resetButton_ = new kit::BorderedButton(QStringLiteral("Reset"), QStringLiteral("arrow.counterclockwise"),
                                         Theme::footnote(), this);
  connect(resetButton_, &QAbstractButton::clicked, this, [this] {
    model_.reset();
    refresh();
  });
  header->addWidget(resetButton_);
  column->addLayout(header);

  QList<kit::SegmentedWell::Option> channels;
  for (CurveChannel each : bridge::allCurveChannels)
    channels.append({bridge::curveChannelText(each), QVariant::fromValue(int(each))});
  // Channels are stored as int in the QVariant, both in the options and in the binding, so that
  // the picker can compare the two.
  channelPicker_ =
      new kit::SegmentedWell(channels,
                             kit::Binding<QVariant>{[this] { return QVariant::fromValue(int(channel_.get())); },
                                                    [this](const QVariant &value) {
                                                      channel_.write(CurveChannel(value.toInt()));
                                                      refresh();
                                                    }},
                             kit::SegmentedWell::Scale::Regular, std::nullopt, {}, this);
  channelPicker_->fillWidth();
  column->addWidget(channelPicker_);

  plot_ = new CurvePlot(*this, this);
  column->addWidget(plot_);

  auto *presets = new QVBoxLayout;
  presets->setSpacing(6);
  auto *title = new QLabel(QStringLiteral("PRESETS"), this);
  QFont titleFont = Theme::microStrong();
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  title->setFont(titleFont);
  kit::setTextColour(*title, Theme::textTertiary());
  presets->addWidget(title);
  // Two columns where they fit, one in the narrowest inspector.
  const std::pair<const char *, CurveEditorModel::Preset> presetRows[] = {
      {"Lift shadows", CurveEditorModel::Preset::LiftShadows},
      {"Matte fade", CurveEditorModel::Preset::MatteFade},
      {"S-curve", CurveEditorModel::Preset::SCurve},
      {"Cool RGB", CurveEditorModel::Preset::CoolRgb}};
  // The grid needs the widest button as its column width, so the buttons are made and measured
  // first and placed in a second loop.
  int widest = 0;
  for (const auto &[name, preset] : presetRows) {
    auto *button = new kit::BorderedButton(QString::fromUtf8(name), QString(), Theme::footnote(), this);
    button->fillWidth();
    connect(button, &QAbstractButton::clicked, this, [this, preset = preset] {
      model_.applyPreset(preset);
      refresh();
    });
    widest = std::max(widest, button->sizeHint().width());
    presetButtons_.append(button);
  }
  auto *grid = new kit::AdaptiveGrid(widest, 6);
  for (kit::BorderedButton *button : presetButtons_) grid->addWidget(button);
  presets->addLayout(grid);
  column->addLayout(presets);

  auto *help = new QLabel(caption, this);
  help->setFont(Theme::micro());
  help->setWordWrap(true);
  kit::setTextColour(*help, Theme::textDisabled());
  column->addWidget(help);

  // Gives the readout, the switch tint, the reset button and the picker their first state, which
  // the code above leaves open.
  refresh();
}

void CurveEditorView::refresh() {
  const CurveChannel channel = channel_.get();
  // The channel may have been switched through the binding from outside the editor. The model is
  // told before anything is read from it below, so that the readout and reset state belong to the
  // new channel.
  if (channel != shownChannel_) {
    shownChannel_ = channel;
    model_.channelChanged();
  }
  const bool hasPoint = model_.readoutPoint().has_value();
  readout_->setText(hasPoint ? model_.readoutText() : CurveEditorModel::readoutPlaceholder);
  // The cast relies on the effect set in the constructor; a different kind of effect on the
  // readout would break it.
  static_cast<QGraphicsOpacityEffect *>(readout_->graphicsEffect())->setOpacity(hasPoint ? 1 : 0);
  targetToggle_->setTint(targetActive_.get() ? Theme::warn() : Theme::textTertiary());
  resetButton_->setEnabled(model_.resetEnabled());
  channelPicker_->refresh();
  plot_->update();
  // The value text is needed only while assistive technology is listening. The event goes out on
  // each refresh, whether or not the value has changed.
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent change(plot_, model_.accessibilityValue());
    QAccessible::updateAccessibility(&change);
  }
}

}  // namespace vornel::develop
