/*
 * Offers white balance in one of two slider sets, with an eyedropper and its hint below.
 * rebuildSet picks the set: a mode well with Kelvin and tint sliders for raw photos, or two
 * relative sliders otherwise. Changes of the raw state or its metadata go to rebuildSet, while
 * document changes only refresh the values shown. The eyedropper just toggles the arm in the
 * session; its look and the hint follow the viewport's armChanged signal.
 */
#include "develop/views/white_balance_controls.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/views/themed_label.h"
#include "develop/white_balance_set.h"
#include "kit/views/motion.h"
#include "kit/views/param_slider.h"
#include "kit/views/segmented_well.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {

using bridge::RawWhiteBalanceMode;
using kit::Theme;

namespace {

// Shared by sizeHint and paintEvent, which must agree or the text is cut.
constexpr int iconSpacing = 6;

// The symbol and "Eyedropper", in the accent colour while the pick is armed.
class EyedropperButton : public QAbstractButton {
 public:
  explicit EyedropperButton(QWidget *parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Eyedropper"));
    setCursor(Qt::PointingHandCursor);
    // The button can be reached with Tab, but a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
  }

  void setArmed(bool armed) {
    if (armed_ == armed) return;
    armed_ = armed;
    update();
  }

  QSize sizeHint() const override {
    const double symbol = kit::symbolExtent(Theme::caption());
    const QFontMetricsF metrics(Theme::body());
    // The extra 1 makes up for toSize rounding to the nearest integer: a content width of 88.3
    // would become 88 and be too narrow, while 89.3 becomes 89.
    return QSizeF(symbol + iconSpacing + metrics.horizontalAdvance(text()) + 1, std::max(symbol, metrics.height()))
        .toSize();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = armed_ ? Theme::accent() : Theme::textPrimary();
    const double symbol = kit::symbolExtent(Theme::caption());
    kit::paintSymbol(painter, QRectF(0, (height() - symbol) / 2, symbol, symbol), QStringLiteral("eyedropper.halffull"),
                     tint);
    painter.setFont(Theme::body());
    painter.setPen(tint);
    painter.drawText(QRectF(symbol + iconSpacing, 0, width() - symbol - iconSpacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  bool armed_ = false;
};

}  // namespace

WhiteBalanceControls::WhiteBalanceControls(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("develop.whiteBalance"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto *eyedropper = new EyedropperButton(this);
  eyedropper->setObjectName(QStringLiteral("develop.whiteBalance.eyedropper"));
  eyedropper->setToolTip(QStringLiteral("Pick a grey or white point to set white balance"));
  eyedropper_ = eyedropper;
  // Changes only the session's state. The button and hint are updated by followArm, so they also
  // follow a pick that is ended elsewhere.
  connect(eyedropper_, &QAbstractButton::clicked, this, [this] { session_.toggleArm(session::CanvasArm::WbPick); });
  hint_ = kit::themedLabel(QStringLiteral("Click a neutral point on the photo \u2014 Esc cancels."), Theme::footnote(),
                           Theme::textTertiary(), this);
  hint_->setObjectName(QStringLiteral("develop.whiteBalance.hint"));
  hint_->setWordWrap(true);
  column->addWidget(eyedropper_, 0, Qt::AlignLeft);
  column->addWidget(hint_);

  connect(&session_, &session::EditSession::isRawChanged, this, &WhiteBalanceControls::rebuildSet);
  connect(&session_, &session::EditSession::rawWhiteBalanceMetaChanged, this, &WhiteBalanceControls::rebuildSet);
  connect(&session_, &session::EditSession::docChanged, this, &WhiteBalanceControls::refreshValues);
  connect(&session_.viewport(), &session::ViewportState::armChanged, this, &WhiteBalanceControls::followArm);
  // Needs the column layout to exist, since it inserts the set at the top of it.
  rebuildSet();
  // The starting state is set directly and not through followArm, so a hint that is visible from
  // the start appears without motion.
  hint_->setVisible(session_.viewport().wbPickActive());
  eyedropper->setArmed(session_.viewport().wbPickActive());
}

void WhiteBalanceControls::rebuildSet() {
  const std::optional<bridge::RawWhiteBalanceMetaM> &meta = session_.rawWhiteBalanceMeta();
  // The raw branch below dereferences meta, so it relies on this being true only when meta holds a
  // value.
  const bool raw = usesRawWhiteBalanceSet(session_.isRaw(), meta);
  // Only a relative set that stays relative is kept. A raw set is rebuilt even when it stays raw,
  // because its ranges and defaults come from metadata that may have changed.
  if (set_ && raw == rawSet_ && !raw) return;
  // Deleting the set takes its well and sliders with it and removes it from the column. well_ is
  // then cleared because the relative branch does not set it; both branches assign new sliders.
  delete set_;
  well_ = nullptr;
  rawSet_ = raw;
  set_ = new QWidget(this);
  setColumn_ = new QVBoxLayout(set_);
  setColumn_->setContentsMargins(0, 0, 0, 0);
  setColumn_->setSpacing(6);

  if (raw) {
    const RawWhiteBalanceRanges ranges = rawWhiteBalanceRanges(*meta);
    QList<kit::SegmentedWell::Option> modes;
    for (const RawWhiteBalanceMode mode : bridge::allRawWhiteBalanceModes) {
      // Indexed by the mode's integer value, so the texts must stay in the enum's order, and a new
      // mode needs a text here.
      static const QStringList labels{QStringLiteral("As Shot"), QStringLiteral("Auto"), QStringLiteral("Custom")};
      modes.append({labels[int(mode)], QVariant(int(mode))});
    }
    well_ = new kit::SegmentedWell(
        modes,
        kit::Binding<QVariant>{
            [this] {
              // Without a stored raw balance the well shows As Shot.
              const auto balance = session_.rawWhiteBalance();
              return QVariant(int(balance ? balance->mode : RawWhiteBalanceMode::AsShot));
            },
            [this](QVariant mode) { session_.setRawWhiteBalanceMode(RawWhiteBalanceMode(mode.toInt())); }},
        kit::SegmentedWell::Scale::Micro, std::nullopt, {}, set_);
    well_->setObjectName(QStringLiteral("develop.whiteBalance.mode"));
    well_->fillWidth();
    setColumn_->addWidget(well_);

    kit::ParamSlider::Options kelvin;
    kelvin.step = 50;
    // An as-shot value outside the slider's range moves to the nearest end: 13000 in a range of
    // 2000 to 12000 gives 12000.
    kelvin.defaultValue = ranges.kelvin.clamped(meta->asShot.kelvin);
    kelvin.format = kit::ParamFormat::kelvin();
    kelvin.help = QStringLiteral("RAW white balance temperature in Kelvin");
    kelvin.trackTint = Theme::semanticTrack(u"temperature");
    // Mired is one million divided by Kelvin. From 2000 to 2500 K is 100 mired, from 10000 to
    // 12500 K only 20, so the low end gets more of the track.
    kelvin.curve = kit::SliderCurve::mired(ranges.kelvin.lower, ranges.kelvin.upper);
    kelvin.detents = kelvinDetents(ranges.kelvin);
    // Both raw sliders reset through this one call, which is not told which slider asked; the
    // relative sliders each reset their own key.
    kelvin.onReset = [this] { session_.resetRawWhiteBalance(); };
    temperature_ =
        new kit::ParamSlider(QStringLiteral("Temp"), session_.rawWbBinding(session::EditSession::RawWbMember::Kelvin),
                             ranges.kelvin, kelvin, set_);

    kit::ParamSlider::Options tint;
    tint.step = 1;
    tint.defaultValue = ranges.tint.clamped(meta->asShot.tint);
    tint.format = kit::ParamFormat::integer();
    tint.help = QStringLiteral("RAW white balance tint: negative = green, positive = magenta");
    tint.trackTint = Theme::semanticTrack(u"tint");
    tint.onReset = [this] { session_.resetRawWhiteBalance(); };
    tint_ = new kit::ParamSlider(QStringLiteral("Tint"), session_.rawWbBinding(session::EditSession::RawWbMember::Tint),
                                 ranges.tint, tint, set_);
  } else {
    // The key picks the format, the track tint and the parameter to reset, so it must match the
    // key of the slider's binding. The reset value 0 equals defaultValue.
    const auto relative = [this](const QString &key, const QString &help) {
      kit::ParamSlider::Options options;
      options.step = 0.01;
      options.defaultValue = 0;
      options.format = kit::ParamFormat::grade(key, -1, 1);
      options.help = help;
      options.trackTint = Theme::semanticTrack(key);
      options.onReset = [this, key] { session_.resetParam(key, 0); };
      return options;
    };
    temperature_ = new kit::ParamSlider(
        QStringLiteral("Temp"), session_.binding(QStringLiteral("temperature"), 0), relativeWhiteBalanceRange,
        relative(QStringLiteral("temperature"),
                 QStringLiteral("White balance: negative = cool/blue, positive = warm/golden")),
        set_);
    tint_ = new kit::ParamSlider(
        QStringLiteral("Tint"), session_.binding(QStringLiteral("tint"), 0), relativeWhiteBalanceRange,
        relative(QStringLiteral("tint"), QStringLiteral("White balance: negative = green, positive = magenta")), set_);
  }
  // Both sets use the same object names, so a lookup by name works whichever set is shown.
  temperature_->setObjectName(QStringLiteral("develop.whiteBalance.temperature"));
  tint_->setObjectName(QStringLiteral("develop.whiteBalance.tint"));
  setColumn_->addWidget(temperature_);
  setColumn_->addWidget(tint_);
  // Index 0 keeps a rebuilt set above the eyedropper and the hint.
  static_cast<QVBoxLayout *>(layout())->insertWidget(0, set_);
}

void WhiteBalanceControls::refreshValues() {
  // Null while the relative set is shown, which has no modes.
  if (well_) well_->refresh();
  if (temperature_) temperature_->refresh();
  if (tint_) tint_->refresh();
}

void WhiteBalanceControls::followArm() {
  const bool armed = session_.viewport().wbPickActive();
  static_cast<EyedropperButton *>(eyedropper_)->setArmed(armed);
  // isVisibleTo ignores whether this widget itself is on screen, so the test also holds in a
  // hidden panel. A repeated signal with no change returns here and does not replay the motion.
  if (armed == hint_->isVisibleTo(this)) return;
  hint_->setVisible(armed);
  if (armed) kit::enterWithMotion(hint_, {}, kit::Motion::surface());
}

}  // namespace vornel::develop
