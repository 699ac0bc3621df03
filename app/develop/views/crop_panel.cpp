/*
 * Builds the crop controls and keeps them in step with the session. rebuild runs at construction
 * and when the photo changes, but replaces the widgets only when a photo appears or goes away;
 * otherwise it hands over to refresh. refresh also follows document changes and updates the
 * sliders and the reset button. Buttons call the session directly and sliders write through a
 * binding to one crop member, so the panel itself stores no crop values.
 */
#include "develop/views/crop_panel.h"

#include "develop/tool_body_state.h"
#include "develop/views/inspector_hint.h"
#include "kit/views/adaptive_grid.h"
#include "kit/views/bordered_button.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/divider.h"
#include "kit/views/param_slider.h"
#include "kit/views/symbol.h"
#include "kit/views/text_colour.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "kit/views/layout_contents.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <tuple>

namespace vornel::develop {

const QString CropPanel::noPhotoHint = QStringLiteral("Open a photo to crop.");

namespace {

constexpr int cropRowGap = 6;
constexpr int groupGap = 10;
constexpr int minAspectWidth = 52;

// One slider's description. The pointer to member says which crop value it edits, defaultValue is
// what its reset writes, and degrees picks the degree format over plain decimals.
struct CropSlider {
  const char *label;
  double bridge::CropM::*member;
  kit::ValueRange range;
  double defaultValue;
  bool degrees;
};

// The order matters: rebuild takes entry 0 for Straighten, 1 and 2 for Geometry and the rest for
// Frame, and sliders() returns them in the same order. Width and Height start at 0.05, which keeps
// an empty frame out of their range. The defaults of 0, 0, 1 and 1 for the frame are the whole
// photo.
const CropSlider cropSliders[] = {
    {"Angle", &bridge::CropM::angle, {-45, 45}, 0, true},
    {"Horizontal", &bridge::CropM::horizontal, {-100, 100}, 0, false},
    {"Vertical", &bridge::CropM::vertical, {-100, 100}, 0, false},
    {"X", &bridge::CropM::x, {0, 1}, 0, false},
    {"Y", &bridge::CropM::y, {0, 1}, 0, false},
    {"Width", &bridge::CropM::w, {0.05, 1}, 1, false},
    {"Height", &bridge::CropM::h, {0.05, 1}, 1, false},
};

// A symbol as an icon for a plain text button, drawn at the screen's
// density.
QIcon symbolIcon(const QString &name, const QFont &font, const QColor &tint, double pixelRatio) {
  const double extent = kit::symbolExtent(font);
  // Rounded up so that the symbol is not cut: an extent of 13 at a ratio of 1.25 needs 16.25
  // pixels and gets 17.
  QPixmap pixmap(QSize(int(std::ceil(extent * pixelRatio)), int(std::ceil(extent * pixelRatio))));
  // Set before the painter opens, so that the symbol is drawn in logical units and fills the
  // larger pixmap.
  pixmap.setDevicePixelRatio(pixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  kit::paintSymbol(painter, QRectF(0, 0, extent, extent), name, tint);
  return QIcon(pixmap);
}

}  // namespace

CropPanel::CropPanel(session::EditSession &session, QWidget *parent) : QWidget(parent), session_(session) {
  // Becomes this widget's layout, which rebuild fetches through layout(), so it has to exist
  // before the first rebuild.
  new QVBoxLayout(this);
  layout()->setContentsMargins(0, 0, 0, 0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&session, &session::EditSession::photoIdChanged, this, &CropPanel::rebuild);
  connect(&session, &session::EditSession::docChanged, this, &CropPanel::refresh);
  rebuild();
}

void CropPanel::rebuild() {
  const bool hasPhoto = session_.photoId().has_value();
  // An empty layout marks the first call, which must build in either case: builtWithPhoto_ starts
  // as false and would otherwise match a session without a photo.
  if (layout()->count() > 0 && hasPhoto == builtWithPhoto_) return refresh();
  builtWithPhoto_ = hasPhoto;
  auto *column = static_cast<QVBoxLayout *>(layout());
  kit::deleteLayoutContents(*column);
  // Cleared before the early return below, so that without a photo the accessors give null or an
  // empty list and not pointers to the removed widgets.
  rotateLeft_ = rotateRight_ = nullptr;
  aspects_.clear();
  sliders_.clear();
  reset_ = nullptr;
  if (!hasPhoto) {
    column->addWidget(new InspectorHint(noPhotoHint, this));
    return;
  }

  // One holder, so that a rebuild removes every row with it.
  auto *body = new QWidget(this);
  auto *rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(cropRowGap);
  column->addWidget(body);
  // The button handlers hold the session weakly, so a click after the session is gone does
  // nothing.
  const QPointer<session::EditSession> owner(&session_);

  rows->addWidget(new kit::SectionLabel(QStringLiteral("Rotate"), body));
  auto *turns = new QWidget(body);
  turns->setToolTip(QStringLiteral("Rotate the whole photo 90\u00b0 \u2014 for portrait shots that opened sideways"));
  auto *turnRow = new QHBoxLayout(turns);
  turnRow->setContentsMargins(0, 0, 0, 0);
  turnRow->setSpacing(cropRowGap);
  rotateLeft_ = new kit::BorderedButton(QString(), QStringLiteral("rotate.left"), kit::Theme::caption(), turns);
  rotateRight_ = new kit::BorderedButton(QString(), QStringLiteral("rotate.right"), kit::Theme::caption(), turns);
  for (auto [button, name, quarters] :
       {std::tuple{rotateLeft_, "Rotate Left", -1}, std::tuple{rotateRight_, "Rotate Right", 1}}) {
    // The button shows a symbol and no text, so assistive technology needs a name for it.
    button->setAccessibleName(QString::fromLatin1(name));
    button->fillWidth();
    turnRow->addWidget(button);
    // quarters is copied into the handler because the tuples live only as long as the loop.
    connect(button, &QAbstractButton::clicked, this, [owner, quarters = quarters] {
      if (owner) owner->rotateQuarter(quarters);
    });
  }
  rows->addWidget(turns);

  // The column already leaves 6 between rows, so 4 more makes the gap between groups 10.
  rows->addSpacing(groupGap - cropRowGap);
  rows->addWidget(new kit::SectionLabel(QStringLiteral("Aspect Ratio"), body));
  auto *grid = new kit::AdaptiveGrid(minAspectWidth, cropRowGap);
  for (const CropAspect &aspect : cropAspects()) {
    auto *button = new kit::BorderedButton(aspect.title, QString(), kit::Theme::caption(), body);
    button->fillWidth();
    grid->addWidget(button);
    aspects_.append(button);
    connect(button, &QAbstractButton::clicked, this, [owner, ratio = aspect.ratio] {
      if (owner) owner->applyAspect(ratio);
    });
  }
  rows->addLayout(grid);

  const auto addSlider = [&](const CropSlider &spec) {
    const double defaultValue = spec.defaultValue;
    // The reset handler gets a copy of this binding, so a reset writes to the same crop member as
    // the slider itself.
    kit::ValueBinding value = session_.cropBinding(spec.member);
    auto *slider =
        new kit::ParamSlider(QString::fromLatin1(spec.label), value, spec.range,
                             {.step = 0,
                              .defaultValue = defaultValue,
                              .format = spec.degrees ? kit::ParamFormat::degrees() : kit::ParamFormat::decimal(),
                              .onReset = [value, defaultValue] { value.write(defaultValue); }},
                             body);
    rows->addWidget(slider);
    sliders_.append(slider);
  };
  rows->addSpacing(groupGap - cropRowGap);
  rows->addWidget(new kit::SectionLabel(QStringLiteral("Straighten"), body));
  addSlider(cropSliders[0]);
  rows->addSpacing(groupGap - cropRowGap);
  rows->addWidget(new kit::SectionLabel(QStringLiteral("Geometry"), body));
  addSlider(cropSliders[1]);
  addSlider(cropSliders[2]);
  rows->addSpacing(groupGap - cropRowGap);
  rows->addWidget(new kit::SectionLabel(QStringLiteral("Frame"), body));
  for (int i = 3; i < int(std::size(cropSliders)); ++i) addSlider(cropSliders[i]);

  rows->addWidget(new kit::Divider(cropRowGap, body));
  auto *reset = new QPushButton(QStringLiteral("Reset Crop"), body);
  reset->setFlat(true);
  reset->setFont(kit::Theme::footnote());
  reset->setIcon(symbolIcon(QStringLiteral("arrow.counterclockwise"), kit::Theme::footnote(),
                            kit::Theme::textTertiary(), devicePixelRatioF()));
  // HexArgb keeps the alpha of the theme colours, in the #AARRGGBB form that Qt style sheets read.
  reset->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }"
                     "QPushButton:disabled { color: %2; }")
          .arg(kit::Theme::textTertiary().name(QColor::HexArgb), kit::Theme::textDisabled().name(QColor::HexArgb)));
  reset->setCursor(Qt::PointingHandCursor);
  connect(reset, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->resetCrop();
  });
  rows->addWidget(reset, 0, Qt::AlignLeft);
  reset_ = reset;

  auto *note = new QLabel(
      QStringLiteral("Drag the frame and handles on the canvas. Straighten tilts the sampled region."), body);
  note->setFont(kit::Theme::footnote());
  note->setWordWrap(true);
  kit::setTextColour(*note, kit::Theme::textTertiary());
  rows->addWidget(note);
  // Brings the new sliders and the reset button to the current crop without waiting for the next
  // document change.
  refresh();
}

void CropPanel::refresh() {
  // Without a photo the panel holds only the hint, so a document change has nothing to update.
  if (!builtWithPhoto_) return;
  for (kit::ParamSlider *slider : sliders_) slider->refresh();
  if (reset_) reset_->setEnabled(cropResetEnabled(session_.doc().crop));
}

}  // namespace vornel::develop
