/*
 * Edits the lens correction and manual distortion of the session's document, asking first when the
 * change would shift a crop or mask. User input enters through the two request methods, which
 * either write to the session or leave the change waiting for confirmShift. The controls hold no
 * truth of their own: refresh sets them back from the document, and a change of lens metadata
 * rebuilds the upper block. A set pendingDistortion_ tells confirmShift that a distortion value
 * waits; an empty one means the profile switch.
 */
#include "develop/views/lens_controls.h"

#include "develop/lens_status.h"
#include "kit/views/param_slider.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"
#include "kit/views/layout_contents.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vornel::develop {

const QString LensControls::shiftTitle = QStringLiteral("Crop and masks will shift");
const QString LensControls::shiftMessage = QStringLiteral(
    "Lens correction reshapes the frame, and this photo has a crop, mask, or spot pinned to the old shape. They'll "
    "stay where they are and no longer line up with what's underneath \u2014 worst at the edges. You can undo this.");

namespace {

constexpr int lensRowGap = 6;
constexpr double dividerOpacity = 0.35;
// Values this close to zero count as no distortion and are applied without asking.
constexpr double distortionThreshold = 1e-6;
constexpr int lensNameLines = 2;

QLabel *textLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
  QLabel *label = kit::themedLabel(text, font, color, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

bool LensControls::confirmWithMessageBox(QWidget *parent) {
  QMessageBox box(QMessageBox::Warning, shiftTitle, shiftTitle, QMessageBox::NoButton, parent);
  box.setInformativeText(shiftMessage);
  QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton *correct = box.addButton(QStringLiteral("Correct Anyway"), QMessageBox::AcceptRole);
  // Cancel is both the default and the escape button, so Enter on the freshly opened box or Escape
  // declines. Only choosing the other button returns true.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == correct;
}

LensControls::LensControls(session::EditSession &session, QWidget *parent)
    : LensControls(session, shell::AppDefaults::store(), &LensControls::confirmWithMessageBox, parent) {}

// The session and settings are kept by reference and must outlive the widget. block_ has no parent
// until addLayout below places it.
LensControls::LensControls(session::EditSession &session, shell::AppDefaults &settings, ShiftConfirm confirm,
                           QWidget *parent)
    : QWidget(parent), session_(session), settings_(settings), confirm_(std::move(confirm)), block_(new QVBoxLayout) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(lensRowGap);
  block_->setContentsMargins(0, 0, 0, 0);
  block_->setSpacing(lensRowGap);
  column->addLayout(block_);

  auto *divider = new QWidget(this);
  divider->setFixedHeight(1);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, kit::withOpacity(kit::Theme::textFaint(), dividerOpacity));
  divider->setPalette(line);
  divider->setAutoFillBackground(true);
  column->addWidget(divider);

  // The slider reads the document and sends values through requestDistortion. Its reset writes 0
  // straight to the session, as zero needs no question.
  distortion_ = new kit::ParamSlider(
      QStringLiteral("Manual Distortion"),
      kit::ValueBinding{[this] { return session_.doc().manualDistortion; },
                        [this](double value) { requestDistortion(value); }},
      {-100, 100},
      {.step = 1,
       .defaultValue = 0,
       .format = kit::ParamFormat::signedValue(),
       .help = QStringLiteral("Correct barrel or pincushion distortion when no usable lens profile exists."),
       .onReset = [this] { session_.setManualDistortion(0); }},
      this);
  column->addWidget(distortion_);
  // A modal box would end a drag: a drag's last value waits for its end.
  connect(distortion_, &kit::ParamSlider::draggingChanged, this, [this](bool dragging) {
    // The flag is cleared as it is read, so a drag's end asks at most once. While a drag is
    // starting, the first test returns early and leaves the flag alone.
    if (dragging || !std::exchange(confirmAfterDrag_, false)) return;
    confirmShift();
  });

  // Only new metadata changes which widgets the block holds; a document change just updates their
  // values.
  connect(&session, &session::EditSession::lensCorrectionMetaChanged, this, &LensControls::rebuildBlock);
  connect(&session, &session::EditSession::docChanged, this, &LensControls::refresh);
  rebuildBlock();
}

// Read from the widgets in the layout, so the list matches what is displayed. Items that are
// neither label nor check box are skipped.
QStringList LensControls::blockTexts() const {
  QStringList texts;
  for (int i = 0; i < block_->count(); ++i) {
    QWidget *widget = block_->itemAt(i)->widget();
    if (auto *label = qobject_cast<QLabel *>(widget))
      texts.append(label->text());
    else if (auto *box = qobject_cast<QCheckBox *>(widget))
      texts.append(box->text());
  }
  return texts;
}

// True only if the warning was never accepted and the session reports anchored geometry. An absent
// setting counts as not accepted.
bool LensControls::shiftUnacknowledged() const {
  return !settings_.truth(shell::AppStorageKeys::lensShiftAcknowledged, false) && session_.hasAnchoredGeometry();
}

void LensControls::rebuildBlock() {
  kit::deleteLayoutContents(*block_);
  // The old check box went with the layout's contents, so the pointer must not outlive it; refresh
  // and profileToggle rely on null when no profile matched.
  toggle_ = nullptr;
  const std::optional<bridge::LensCorrectionMetaM> &meta = session_.lensCorrectionMeta();
  if (meta && meta->isMatched()) {
    toggle_ = new QCheckBox(QStringLiteral("Enable profile correction"), this);
    toggle_->setFont(kit::Theme::body());
    connect(toggle_, &QCheckBox::toggled, this, &LensControls::requestProfileCorrection);
    block_->addWidget(toggle_);
    if (meta->lens) {
      QLabel *name = textLine(*meta->lens, kit::Theme::footnote(), kit::Theme::textSecondary(), this);
      // Caps a long, wrapped lens name at two lines of its font.
      name->setMaximumHeight(QFontMetrics(kit::Theme::footnote()).lineSpacing() * lensNameLines);
      block_->addWidget(name);
    }
    block_->addWidget(textLine(lensSourceLine(meta->source), kit::Theme::footnote(), kit::Theme::textTertiary(), this));
  } else {
    const LensStatusBlock status = lensStatusBlock(meta);
    block_->addWidget(textLine(status.headline, kit::Theme::body(), kit::Theme::textSecondary(), this));
    for (const QString &text : status.lines)
      block_->addWidget(textLine(text, kit::Theme::footnote(), kit::Theme::textTertiary(), this));
  }
  // A new check box starts unchecked, so it takes its state from the document here.
  refresh();
}

void LensControls::refresh() {
  if (toggle_ && toggle_->isChecked() != session_.doc().lensCorrection) {
    // setChecked would emit toggled and run requestProfileCorrection as if the user had clicked.
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(session_.doc().lensCorrection);
  }
  distortion_->refresh();
}

void LensControls::requestProfileCorrection(bool on) {
  if (on && shiftUnacknowledged()) {
    // Drops any waiting distortion, since confirmShift would otherwise apply that and not the
    // profile correction.
    pendingDistortion_.reset();
    // The switch shows the document until the user accepts.
    refresh();
    confirmShift();
    return;
  }
  // Switching off arrives here without a question, as does switching on when nothing needs
  // confirming.
  session_.setLensCorrection(on);
}

void LensControls::requestDistortion(double value) {
  // Written as a negated comparison so that NaN also counts as nonzero. A value of 0 passes
  // straight through, while -12 asks if the shift is unacknowledged.
  if (!(std::abs(value) <= distortionThreshold) && shiftUnacknowledged()) {
    pendingDistortion_ = value;
    if (distortion_->isDragging()) {
      // The question is only marked as due. Further steps overwrite the waiting value, so a drag
      // through 5, 12 and 20 asks once, about 20.
      confirmAfterDrag_ = true;
    } else {
      confirmShift();
    }
    return;
  }
  session_.setManualDistortion(value);
}

void LensControls::confirmShift() {
  const bool accepted = confirm_ && confirm_(this);
  // Emptied whatever the answer was, so a declined value can't be applied by a later confirmation.
  const std::optional<double> pending = std::exchange(pendingDistortion_, std::nullopt);
  if (!accepted) {
    // The document never changed, so this moves the controls back to it.
    refresh();
    return;
  }
  // Stored for good, so later requests skip the question. The change is then written directly to
  // the session, not sent through the request methods again.
  settings_.setValue(shell::AppStorageKeys::lensShiftAcknowledged, true);
  if (pending) {
    session_.setManualDistortion(*pending);
  } else {
    session_.setLensCorrection(true);
  }
}

}  // namespace vornel::develop
