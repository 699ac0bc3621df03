/*
 * Builds the column of export options and keeps it in step with the controller. An edit goes
 * through write(), which copies the controller's options, changes one of them and hands the whole
 * set back; the controller's changed signal runs refresh(), which sets the controls from the
 * stored values. Showing a value must not count as an edit, so the controls listen to signals that
 * the user causes, not to those that setting a value in code sends. Presets are applied, saved and
 * deleted by the controller, and the menu follows on the next refresh.
 */
#include "export/views/export_sheet_controls.h"

#include "export/controller/export_controller.h"
#include "export/controller/export_sheet_texts.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/param_slider.h"
#include "kit/views/segmented_well.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "kit/gui/symbol_icon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornel::exporting {

using kit::Theme;
namespace texts = ExportSheetTexts;

namespace {

QLabel *captionLabel(const QString &text, const QFont &font, QWidget *parent) {
  return kit::themedLabel(text, font, Theme::textTertiary(), parent);
}

// A caption keeps its height when the column is taller than the sheet.
kit::SectionLabel *caption(const QString &text, QWidget *parent) {
  auto *label = new kit::SectionLabel(text, parent);
  label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  return label;
}

// Made without a parent; the caller installs it in a widget, which then owns it.
QHBoxLayout *row(int spacing) {
  auto *layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The children keep their widths at the left and the stretch takes the rest. They become children
// of the new widget, so hiding the row hides them together.
QWidget *rowWidget(int spacing, std::initializer_list<QWidget *> children, QWidget *parent) {
  auto *widget = new QWidget(parent);
  QHBoxLayout *layout = row(spacing);
  widget->setLayout(layout);
  for (QWidget *child : children) layout->addWidget(child, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return widget;
}

QComboBox *picker(const QString &name, QWidget *parent) {
  auto *combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return combo;
}

// The combo box's row holding `value`, or none (-1) when no row does.
void select(QComboBox *combo, const QVariant &value) {
  // Blocked so that nothing listening to the box takes a shown value for a choice. A stored value
  // without a row, such as 200 among the resolutions, leaves the box blank and stays stored.
  const QSignalBlocker blocker(combo);
  combo->setCurrentIndex(combo->findData(value));
}

QLineEdit *textField(const QString &name, const QString &placeholder, QWidget *parent) {
  auto *field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setPlaceholderText(placeholder);
  field->setClearButtonEnabled(false);
  return field;
}

}  // namespace

ExportSheetControls::ExportSheetControls(ExportController &controller, QWidget *parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("export.controls"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  // Presets row.
  presetsButton_ = new QToolButton(this);
  presetsButton_->setObjectName(QStringLiteral("export.presets"));
  presetsButton_->setText(QStringLiteral("Presets"));
  presetsButton_->setIcon(kit::symbolIcon(QStringLiteral("square.stack"), Theme::textTertiary()));
  presetsButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  presetsButton_->setPopupMode(QToolButton::InstantPopup);
  presetsButton_->setAutoRaise(true);
  presetsMenu_ = new QMenu(presetsButton_);
  presetsButton_->setMenu(presetsMenu_);
  column->addWidget(presetsButton_, 0, Qt::AlignLeft);

  // Format.
  column->addWidget(caption(QStringLiteral("Format"), this));
  // The second string of each pair is what is stored in options.format. refresh() compares the
  // format with "jpeg" and "png", so a change to those two must be made there as well.
  format_ = new kit::SegmentedWell(
      {{QStringLiteral("JPEG"), QStringLiteral("jpeg")},
       {QStringLiteral("PNG"), QStringLiteral("png")},
       {QStringLiteral("TIFF"), QStringLiteral("tiff")}},
      kit::Binding<QVariant>{
          [this] { return QVariant(controller_.options().format); },
          [this](QVariant value) { write([&](ExportOptionsM &options) { options.format = value.toString(); }); }},
      kit::SegmentedWell::Scale::Regular, std::nullopt, {}, this);
  format_->setObjectName(QStringLiteral("export.format"));
  format_->fillWidth();
  column->addWidget(format_);

  kit::ParamSlider::Options qualityOptions;
  qualityOptions.step = 1;
  // This is the slider's own default; the value it shows comes from the options through the
  // binding.
  qualityOptions.defaultValue = 92;
  qualityOptions.format = kit::ParamFormat::integer();
  quality_ = new kit::ParamSlider(
      QStringLiteral("Quality"),
      kit::ValueBinding{[this] { return controller_.options().quality; },
                        [this](double value) { write([&](ExportOptionsM &options) { options.quality = value; }); }},
      kit::ValueRange{1, 100}, qualityOptions, this);
  quality_->setObjectName(QStringLiteral("export.quality"));
  column->addWidget(quality_);

  bitDepth_ = new kit::SegmentedWell(
      {{QStringLiteral("8-bit"), false}, {QStringLiteral("16-bit"), true}},
      kit::Binding<QVariant>{
          [this] { return QVariant(controller_.options().pngSixteenBit); },
          [this](QVariant value) { write([&](ExportOptionsM &options) { options.pngSixteenBit = value.toBool(); }); }},
      kit::SegmentedWell::Scale::Regular, std::nullopt, {}, this);
  bitDepth_->setObjectName(QStringLiteral("export.bitDepth"));
  // Label and well share one widget so that refresh() can show or hide them at once.
  bitDepthRow_ = rowWidget(8, {captionLabel(QStringLiteral("Bit depth"), Theme::caption(), this), bitDepth_}, this);
  bitDepthRow_->setObjectName(QStringLiteral("export.bitDepthRow"));
  column->addWidget(bitDepthRow_);

  // Resize.
  column->addWidget(caption(QStringLiteral("Resize"), this));
  edgePicker_ = picker(QStringLiteral("export.longEdge"), this);
  // Each row carries its edge as data, which refresh() looks up to find the row to show; 0 is the
  // row "Full".
  for (qint64 edge : texts::canonicalEdges())
    edgePicker_->addItem(edge == 0 ? QStringLiteral("Full") : QString::number(edge), edge);
  // -1 is not an edge but the mark of this row. A picked row therefore goes through
  // longEdgeAfterPicking(), together with the edge stored so far, instead of being stored
  // directly.
  edgePicker_->addItem(QStringLiteral("Custom…"), qint64{-1});
  // activated comes from the user's choice and not from setCurrentIndex(), so a row selected by
  // refresh() is not written back.
  connect(edgePicker_, &QComboBox::activated, this, [this](int index) {
    const qint64 row = edgePicker_->itemData(index).toLongLong();
    write([&](ExportOptionsM &options) { options.longEdge = texts::longEdgeAfterPicking(options.longEdge, row); });
  });
  customEdge_ = textField(QStringLiteral("export.customEdge"), QStringLiteral("px"), this);
  customEdge_->setFixedWidth(90);
  // Commits on Return or when the focus leaves, not at each key: typing 2048 would otherwise store
  // 2, 20 and 204 on the way.
  connect(customEdge_, &QLineEdit::editingFinished, this, &ExportSheetControls::commitCustomEdge);
  customEdgeRow_ =
      rowWidget(6, {customEdge_, captionLabel(QStringLiteral("px long edge"), Theme::caption(), this)}, this);
  customEdgeRow_->setObjectName(QStringLiteral("export.customEdgeRow"));
  auto *resize = new QVBoxLayout;
  resize->setSpacing(8);
  resize->addWidget(edgePicker_, 0, Qt::AlignLeft);
  resize->addWidget(customEdgeRow_);
  column->addLayout(resize);

  // Resolution.
  column->addWidget(caption(QStringLiteral("Resolution"), this));
  dpi_ = picker(QStringLiteral("export.dpi"), this);
  for (qint64 dpi : {72, 150, 240, 300}) dpi_->addItem(QStringLiteral("%1 DPI").arg(dpi), dpi);
  connect(dpi_, &QComboBox::activated, this, [this](int index) {
    const qint64 dpi = dpi_->itemData(index).toLongLong();
    write([&](ExportOptionsM &options) { options.dpi = dpi; });
  });
  column->addWidget(dpi_, 0, Qt::AlignLeft);

  // Naming.
  column->addWidget(caption(QStringLiteral("Naming"), this));
  suffix_ = textField(QStringLiteral("export.suffix"), QStringLiteral("_graded"), this);
  // textEdited, unlike textChanged, is silent when refresh() sets the text. It comes with each
  // key, so the suffix is stored as it is typed.
  connect(suffix_, &QLineEdit::textEdited, this,
          [this](const QString &text) { write([&](ExportOptionsM &options) { options.suffix = text; }); });
  // Put together by hand because the stretch at the end of rowWidget() would compete with the
  // field for the spare width.
  auto *suffixRow = new QWidget(this);
  QHBoxLayout *suffixLayout = row(6);
  suffixRow->setLayout(suffixLayout);
  suffixLayout->addWidget(captionLabel(QStringLiteral("Suffix"), Theme::caption(), this));
  suffixLayout->addWidget(suffix_, 1);
  namingLine_ = captionLabel({}, Theme::footnote(), this);
  namingLine_->setObjectName(QStringLiteral("export.namingLine"));
  clash_ = picker(QStringLiteral("export.collision"), this);
  // Stored as an int because select() looks it up as an int. The cast back on a choice is sound,
  // since the rows hold only values from allCollisions().
  for (ExportCollision collision : allCollisions()) clash_->addItem(label(collision), int(collision));
  connect(clash_, &QComboBox::activated, this, [this](int index) {
    const auto collision = ExportCollision(clash_->itemData(index).toInt());
    write([&](ExportOptionsM &options) { options.collision = collision; });
  });
  auto *clashLabel = new QLabel(QStringLiteral("On name clash"), this);
  clashLabel->setFont(Theme::body());
  // Ties the label to its box, so that screen readers can name the box by it.
  clashLabel->setBuddy(clash_);
  clashRow_ = rowWidget(6, {clashLabel, clash_}, this);
  clashRow_->setObjectName(QStringLiteral("export.clashRow"));
  auto *naming = new QVBoxLayout;
  naming->setSpacing(8);
  naming->addWidget(suffixRow);
  naming->addWidget(namingLine_);
  naming->addWidget(clashRow_);
  column->addLayout(naming);

  // Colour space.
  column->addWidget(caption(QStringLiteral("Colour Space"), this));
  colorSpace_ = picker(QStringLiteral("export.colorSpace"), this);
  for (ExportColorSpace space : allColorSpaces()) colorSpace_->addItem(label(space), int(space));
  connect(colorSpace_, &QComboBox::activated, this, [this](int index) {
    const auto space = ExportColorSpace(colorSpace_->itemData(index).toInt());
    write([&](ExportOptionsM &options) { options.colorSpace = space; });
  });
  column->addWidget(colorSpace_, 0, Qt::AlignLeft);

  // Metadata.
  column->addWidget(caption(QStringLiteral("Metadata"), this));
  includeMetadata_ = new QCheckBox(QStringLiteral("Copy EXIF / IPTC from source"), this);
  includeMetadata_->setObjectName(QStringLiteral("export.includeMetadata"));
  includeLocation_ = new QCheckBox(QStringLiteral("Include GPS location"), this);
  includeLocation_->setObjectName(QStringLiteral("export.includeLocation"));
  // refresh() dims the box through this effect and casts it back to this type without a check, so
  // the box must keep an effect of this kind.
  includeLocation_->setGraphicsEffect(new QGraphicsOpacityEffect(includeLocation_));
  // clicked rather than toggled: setChecked() in refresh() emits toggled, which would write the
  // shown value back.
  connect(includeMetadata_, &QCheckBox::clicked, this,
          [this](bool on) { write([&](ExportOptionsM &options) { options.includeMetadata = on; }); });
  connect(includeLocation_, &QCheckBox::clicked, this,
          [this](bool on) { write([&](ExportOptionsM &options) { options.includeLocation = on; }); });
  auto *metadata = new QVBoxLayout;
  metadata->setSpacing(6);
  for (QCheckBox *toggle : {includeMetadata_, includeLocation_}) {
    toggle->setFont(Theme::body());
    metadata->addWidget(toggle);
  }
  column->addLayout(metadata);
  // Takes the spare height, so that the groups stay together at the top.
  column->addStretch(1);

  connect(&controller, &ExportController::changed, this, &ExportSheetControls::refresh);
  // The first fill, before any change is signalled. It touches nearly every control, so it has to
  // come after all of them are made.
  refresh();
}

// Takes a copy of the stored options, lets `change` edit it and stores it whole. Starting from the
// controller's options and not from the controls keeps values that no control can show, such as a
// resolution missing from the list.
template <class Change>
void ExportSheetControls::write(Change change) {
  ExportOptionsM options = controller_.options();
  change(options);
  controller_.setOptions(options);
}

void ExportSheetControls::commitCustomEdge() {
  bool ok = false;
  // Read in the user's locale, as refresh() writes it: in US English the field shows "4,000" and
  // this gives 4000.
  const qint64 typed = QLocale().toLongLong(customEdge_->text(), &ok);
  if (ok) {
    write([&](ExportOptionsM &options) { options.longEdge = typed; });
  } else {
    // What cannot be read as a number goes back to the stored edge.
    customEdge_->setText(QLocale().toString(controller_.options().longEdge));
  }
}

void ExportSheetControls::refresh() {
  const ExportOptionsM &options = controller_.options();
  rebuildPresetsMenu();

  // These three fetch their values through their bindings and only need telling to look again.
  format_->refresh();
  quality_->refresh();
  bitDepth_->refresh();
  // Quality shows for JPEG and bit depth for PNG; with TIFF both are hidden.
  quality_->setVisible(options.format == QLatin1String("jpeg"));
  bitDepthRow_->setVisible(options.format == QLatin1String("png"));

  const qint64 edgeRow = texts::edgePickerValue(options.longEdge);
  select(edgePicker_, edgeRow);
  // A negative value is the row "Custom…", the only one that needs the field.
  customEdgeRow_->setVisible(edgeRow < 0);
  // Numbers are compared, not texts, so a field reading "4000" is not rewritten as "4,000". Empty
  // or unreadable text counts as different and is replaced.
  bool ok = false;
  const qint64 shown = QLocale().toLongLong(customEdge_->text(), &ok);
  // Text being typed stays until the field commits it.
  if (!customEdge_->hasFocus() && (!ok || shown != options.longEdge))
    customEdge_->setText(QLocale().toString(options.longEdge));

  select(dpi_, options.dpi);

  // setText() moves the cursor to the end. After a key in the middle of the suffix both texts are
  // already equal, and leaving the field alone keeps the cursor in place.
  if (suffix_->text() != options.suffix) suffix_->setText(options.suffix);
  namingLine_->setText(texts::namingLine(options));
  // The choice is offered for a batch, even one of a single photo, and hidden at a count of 0.
  clashRow_->setVisible(controller_.batchCount() >= 1);
  select(clash_, int(options.collision));

  select(colorSpace_, int(options.colorSpace));

  includeMetadata_->setChecked(options.includeMetadata);
  includeLocation_->setChecked(options.includeLocation);
  // The location is only looked at when metadata is copied, so the box is disabled without it. Its
  // check mark stays, and the choice is back as it was when metadata is turned on again.
  includeLocation_->setEnabled(options.includeMetadata);
  static_cast<QGraphicsOpacityEffect *>(includeLocation_->graphicsEffect())
      ->setOpacity(options.includeMetadata ? 1 : 0.5);
}

void ExportSheetControls::rebuildPresetsMenu() {
  const QList<ExportPreset> &presets = controller_.presets();
  // refresh() comes here on each change of the controller, such as a new quality value, so the
  // menu is rebuilt only when the presets differ from those it was last built from.
  if (shownPresets_ == presets) return;
  shownPresets_ = presets;

  // The menu may be rebuilt from one of its own actions: the old ones go
  // once that action has finished.
  for (QAction *old : presetsMenu_->actions()) {
    presetsMenu_->removeAction(old);
    // An action does not own its submenu. The "Delete Preset" menu is a child of the presets menu
    // and would stay behind there after each rebuild if only its action were deleted.
    if (old->menu()) old->menu()->deleteLater();
    old->deleteLater();
  }

  if (presets.isEmpty()) {
    presetsMenu_->addAction(QStringLiteral("No saved presets"))->setEnabled(false);
  } else {
    // Each action holds its own copy of the preset, because the controller's list may have changed
    // by the time it is chosen.
    for (const ExportPreset &preset : presets)
      presetsMenu_->addAction(preset.name, this, [this, preset] { controller_.applyPreset(preset); });
  }
  presetsMenu_->addSeparator();
  presetsMenu_->addAction(QStringLiteral("Save Current as Preset…"), this,
                          [this] { controller_.promptSaveCurrentAsPreset(); });
  // Without presets there is nothing to delete, so the menu ends with the save action.
  if (presets.isEmpty()) return;
  auto *remove = new QMenu(QStringLiteral("Delete Preset"), presetsMenu_);
  for (const ExportPreset &preset : presets)
    remove->addAction(preset.name, this, [this, preset] { controller_.deletePreset(preset); });
  presetsMenu_->addMenu(remove);
}

}  // namespace vornel::exporting
