/*
 * Builds the rows that edit one mask and then keeps them in step with the document without
 * remaking the whole editor. build() runs once from the constructor; after that refresh() updates
 * values in place and rebuilds only the shape or colour rows that no longer fit the mask. Those
 * two groups live in containers of their own, so they can be emptied and refilled without losing
 * their place in the column. No document signal is connected here: the owner calls refresh() or
 * setIndex().
 */
#include "develop/views/mask_editor.h"

#include "develop/mask_editor_rows.h"
#include "develop/tool_chips.h"
#include "develop/views/brush_controls.h"
#include "develop/views/subheader_label.h"
#include "kit/views/bordered_button.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/param_slider.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "kit/views/layout_contents.h"
#include "session/viewport_state.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

namespace vornel::develop {

namespace {

using bridge::LocalMaskM;
using kit::Theme;

constexpr int editorRowGap = 14;

QVBoxLayout *columnOf(QWidget *widget) { return kit::columnOf(widget, {}, editorRowGap); }

// Resetting writes the default through the same binding as a move of the slider, so both reach the
// document by one path.
kit::ParamSlider *makeSlider(const QString &label, kit::ValueBinding value, kit::ValueRange range, double reset,
                             kit::ParamFormat format, QWidget *parent,
                             std::optional<QGradientStops> tint = std::nullopt) {
  return new kit::ParamSlider(label, value, range,
                              {.step = 0,
                               .defaultValue = reset,
                               .format = format,
                               .trackTint = std::move(tint),
                               .onReset = [value, reset] { value.write(reset); }},
                              parent);
}

kit::ParamSlider *memberSlider(session::EditSession &session, const MaskMemberRow &row, QWidget *parent,
                               std::optional<QGradientStops> tint = std::nullopt) {
  return makeSlider(row.label, session.maskBinding(row.member, row.defaultValue), row.range, row.defaultValue,
                    row.format, parent, std::move(tint));
}

QCheckBox *toggle(const QString &text, kit::Binding<bool> value, QWidget *parent) {
  auto *box = new QCheckBox(text, parent);
  box->setFont(Theme::body());
  // Set before the signal is connected, so showing the starting state does not write it back.
  box->setChecked(value());
  QObject::connect(box, &QCheckBox::toggled, box, [value](bool on) { value.write(on); });
  return box;
}

// Shows the document's state without sending it back: with signals blocked, toggled() does not
// fire and the box's binding is not written.
void follow(QCheckBox *box, bool on) {
  if (box->isChecked() == on) return;
  const QSignalBlocker quiet(box);
  box->setChecked(on);
}

// The flag sits inside colorRange, where a pointer to a LocalMaskM member cannot reach it, so the
// binding is given this accessor instead.
bool &colourOn(LocalMaskM &mask) { return mask.colorRange.on; }

}  // namespace

// Red stands at both ends because the hue circle closes on itself.
const QGradientStops &MaskEditor::hueTrack() {
  static const QGradientStops track =
      kit::evenStops({Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 128), Qt::red});
  return track;
}

MaskEditor::MaskEditor(session::EditSession &session, qsizetype index, QWidget *parent)
    : QWidget(parent), session_(session), index_(index) {
  setObjectName(QStringLiteral("develop.maskEditor"));
  // build() fetches this layout and casts it, so it has to exist first.
  columnOf(this);
  build();
}

// Rows of the same shape are kept, since their bindings carry no index. An open geometry section
// stays open for the new mask.
void MaskEditor::setIndex(qsizetype index) {
  index_ = index;
  refresh();
}

QList<kit::ParamSlider *> MaskEditor::sliders() const {
  QList<kit::ParamSlider *> all = deltaSliders_;
  // Folding hides the geometry sliders but does not delete them, so the flag decides whether they
  // count. The colour sliders need no such test: their list is emptied when the limit goes off.
  if (geometryExpanded_) all += geometrySliders_;
  if (brush_) all += {brush_->sizeSlider(), brush_->softnessSlider()};
  all += rangeSliders_;
  all += colourSliders_;
  return all;
}

// The first match from the top wins. The result is null when no slider has the label, and also
// when it belongs to a folded geometry section.
kit::ParamSlider *MaskEditor::slider(const QString &label) const {
  for (kit::ParamSlider *each : sliders())
    if (each->label() == label) return each;
  return nullptr;
}

void MaskEditor::build() {
  auto *column = static_cast<QVBoxLayout *>(layout());
  const QList<LocalMaskM> &masks = session_.doc().masks;
  // A bad index leaves the editor empty with titleLabel_ null, which refresh() tests before
  // touching any row.
  if (index_ < 0 || index_ >= masks.size()) return;
  const LocalMaskM &mask = masks[index_];

  title_ = maskEditorTitle(index_, mask.kind);
  titleLabel_ = new kit::SectionLabel(title_, this);
  column->addWidget(titleLabel_);
  invert_ = toggle(QStringLiteral("Invert mask"), session_.maskBinding(&LocalMaskM::inverted, false), this);
  column->addWidget(invert_);

  for (const MaskDeltaGroup &group : maskDeltaGroups()) {
    column->addWidget(subheaderLabel(group.heading, this));
    for (const MaskDeltaRow &row : group.rows) {
      // The adjustments are added on top, so 0 means no change and is what a reset gives.
      kit::ParamSlider *delta = makeSlider(row.label, session_.maskDeltaBinding(row.key), row.range, 0,
                                           kit::ParamFormat::signedValue(), this);
      column->addWidget(delta);
      deltaSliders_.append(delta);
    }
  }

  shapeRows_ = new QWidget(this);
  columnOf(shapeRows_);
  column->addWidget(shapeRows_);
  buildShapeRows(maskShape(mask.kind));

  column->addWidget(subheaderLabel(QStringLiteral("RANGE"), this));
  for (const MaskMemberRow &row : luminanceRangeRows()) {
    kit::ParamSlider *range = memberSlider(session_, row, this);
    column->addWidget(range);
    rangeSliders_.append(range);
  }
  colourLimit_ = toggle(QStringLiteral("Limit to a colour"), session_.maskBinding(&colourOn, false), this);
  colourLimit_->setContentsMargins(0, 2, 0, 0);
  column->addWidget(colourLimit_);
  colourRows_ = new QWidget(this);
  columnOf(colourRows_);
  column->addWidget(colourRows_);
  // Remembers what the rows were built for, so that refresh() can tell when the limit is switched.
  colourOn_ = mask.colorRange.on;
  if (colourOn_) buildColourRows();
  colourRows_->setVisible(colourOn_);

  connect(&session_.viewport(), &session::ViewportState::armChanged, this, &MaskEditor::refreshPickTint);
}

// Also used to replace rows of another shape, so it first clears what was there. The caller must
// have checked index_.
void MaskEditor::buildShapeRows(MaskShape shape) {
  shownShape_ = shape;
  auto *column = static_cast<QVBoxLayout *>(shapeRows_->layout());
  kit::deleteLayoutContents(*column);
  geometrySliders_.clear();
  // A plain pointer and a list keep their old addresses when the widgets go, so they are cleared
  // by hand. disclosure_ and brush_ are QPointers and turn null by themselves.
  geometryRows_ = nullptr;
  const LocalMaskM &mask = session_.doc().masks[index_];
  if (shape == MaskShape::Brush) {
    brush_ = new BrushControls(session_, mask.brush.strokes.size(), shapeRows_);
    column->addWidget(brush_);
    return;
  }
  disclosure_ = new kit::SectionHeaderButton(QStringLiteral("NUMERIC GEOMETRY"),
                                             {[this] { return geometryExpanded_; },
                                              [this](bool open) {
                                                geometryExpanded_ = open;
                                                // The sliders are made the first time the section
                                                // opens and kept through later folds.
                                                if (open && geometrySliders_.isEmpty()) buildGeometrySliders();
                                                geometryRows_->setVisible(open);
                                              }},
                                             {.titleFont = Theme::microStrong(), .uppercased = false}, shapeRows_);
  column->addWidget(disclosure_);
  geometryRows_ = new QWidget(shapeRows_);
  columnOf(geometryRows_);
  column->addWidget(geometryRows_);
  // After a change of shape the section may already be open, and then no click will come to build
  // its sliders.
  if (geometryExpanded_) buildGeometrySliders();
  geometryRows_->setVisible(geometryExpanded_);
}

void MaskEditor::buildGeometrySliders() {
  // Only a mask of kind "radial" gets the radial rows; any other kind that
  // is not a brush is given the linear ones.
  const bool radial = session_.doc().masks[index_].kind == QLatin1String("radial");
  for (const MaskMemberRow &row : radial ? radialGeometryRows() : linearGeometryRows()) {
    kit::ParamSlider *geometry = memberSlider(session_, row, geometryRows_);
    geometryRows_->layout()->addWidget(geometry);
    geometrySliders_.append(geometry);
  }
}

void MaskEditor::buildColourRows() {
  auto *column = static_cast<QVBoxLayout *>(colourRows_->layout());
  const QPointer<session::EditSession> owner(&session_);
  pick_ = new kit::BorderedButton(QStringLiteral("Pick from Photo"), QStringLiteral("eyedropper.halffull"),
                                  Theme::caption(), colourRows_);
  pick_->setToolTip(QStringLiteral("Click a colour in the photo to set this mask's hue range"));
  connect(pick_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->toggleArm(session::CanvasArm::MaskColorPick);
  });
  column->addWidget(pick_, 0, Qt::AlignLeft);
  // At least two rows are needed here; the first takes the hue track and the second a plain one.
  const QList<MaskMemberRow> &rows = colourRangeRows();
  colourSliders_ = {memberSlider(session_, rows[0], colourRows_, hueTrack()),
                    memberSlider(session_, rows[1], colourRows_)};
  for (kit::ParamSlider *each : colourSliders_) column->addWidget(each);
  // The pick may already be armed when the button is made, and armChanged would not fire again for
  // it.
  refreshPickTint();
}

void MaskEditor::refreshPickTint() {
  if (pick_) pick_->setTint(session_.viewport().maskColorPickActive() ? Theme::accent() : Theme::textSecondary());
}

void MaskEditor::refresh() {
  const QList<LocalMaskM> &masks = session_.doc().masks;
  if (index_ < 0 || index_ >= masks.size() || !titleLabel_) return;
  const LocalMaskM &mask = masks[index_];

  const QString title = maskEditorTitle(index_, mask.kind);
  if (title != title_) {
    title_ = title;
    auto *label = new kit::SectionLabel(title_, this);
    // replaceWidget() hands back the old layout item, which the caller must delete. The old label
    // is not deleted with it and goes separately.
    delete layout()->replaceWidget(titleLabel_, label);
    delete titleLabel_;
    titleLabel_ = label;
  }
  follow(invert_, mask.inverted);
  const MaskShape shape = maskShape(mask.kind);
  // The number of sliders built tells which set is showing, which relies on the radial and linear
  // sets differing in length.
  const bool radialRows = mask.kind == QLatin1String("radial");
  if (shape != shownShape_) {
    buildShapeRows(shape);
  } else if (!geometrySliders_.isEmpty() && (geometrySliders_.size() == radialGeometryRows().size()) != radialRows) {
    // Another kind that keeps the disclosure wants other sliders in it.
    qDeleteAll(geometrySliders_);
    // The list now holds deleted sliders, and buildGeometrySliders() appends to it, so it must be
    // emptied in between.
    geometrySliders_.clear();
    buildGeometrySliders();
  }
  if (brush_) brush_->setStrokeCount(mask.brush.strokes.size());

  const bool wasOn = std::exchange(colourOn_, mask.colorRange.on);
  follow(colourLimit_, colourOn_);
  // Switching the limit off removes the pick button, so an armed pick is dropped with it.
  if (wasOn && !colourOn_ && session_.viewport().maskColorPickActive()) session_.arm(session::CanvasArm::None);
  if (colourOn_ && colourSliders_.isEmpty()) buildColourRows();
  if (!colourOn_ && !colourSliders_.isEmpty()) {
    // Direct children only: each takes its own children along, and a recursive list would delete
    // those twice.
    qDeleteAll(colourRows_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    colourSliders_.clear();
  }
  colourRows_->setVisible(colourOn_);

  // Comes last so that the list holds the sliders just built and none just deleted.
  for (kit::ParamSlider *each : sliders()) each->refresh();
}

}  // namespace vornel::develop
