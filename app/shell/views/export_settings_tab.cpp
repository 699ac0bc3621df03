/*
 * Lays out the export defaults as a form and keeps it in step with AppDefaults in both directions.
 * User input is written to the defaults under a key, and a follow callback for that key brings the
 * stored value back into the widgets. Those callbacks block the widget's signals while they set
 * it, so showing a value never counts as an edit. The stored format also governs whether the
 * quality controls can be used.
 */
#include "shell/views/export_settings_tab.h"

#include "kit/views/theme.h"
#include "basics/app_defaults.h"
#include "basics/settings_texts.h"
#include "shell/views/settings_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vornel::shell {

ExportSettingsTab::ExportSettingsTab(AppDefaults &defaults, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings.export"));
  SettingsForm form(this);

  QFormLayout *formatSection = form.section(QStringLiteral("Format"));
  auto *format = new QComboBox;
  format->setObjectName(QStringLiteral("settings.export.format"));
  format->addItem(QStringLiteral("JPEG"), QStringLiteral("jpeg"));
  format->addItem(QStringLiteral("PNG"), QStringLiteral("png"));
  format->addItem(QStringLiteral("TIFF"), QStringLiteral("tiff"));
  formatSection->addRow(QStringLiteral("Default format"), format);
  // activated is emitted for a choice by the user, not for setCurrentIndex. What is stored is the
  // item's data, such as "jpeg", so the visible label can change without touching saved settings.
  connect(format, &QComboBox::activated, &defaults, [format, &defaults](int index) {
    defaults.setValue(AppStorageKeys::defaultExportFormat, format->itemData(index));
  });

  QFormLayout *qualitySection = form.section(QStringLiteral("Quality"));
  auto *qualityColumn = new QWidget;
  qualityColumn->setObjectName(QStringLiteral("settings.export.qualityColumn"));
  // The effect dims the title, readout and slider as one, since it is set on the widget that holds
  // them all.
  auto *opacity = new QGraphicsOpacityEffect(qualityColumn);
  qualityColumn->setGraphicsEffect(opacity);
  auto *column = new QVBoxLayout(qualityColumn);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto *titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel(QStringLiteral("JPEG quality")));
  titleRow->addStretch(1);
  auto *readout = new QLabel;
  readout->setObjectName(QStringLiteral("settings.export.qualityReadout"));
  readout->setFont(kit::Theme::captionMono());
  readout->setForegroundRole(QPalette::PlaceholderText);
  titleRow->addWidget(readout);
  column->addLayout(titleRow);
  auto *quality = new QSlider(Qt::Horizontal);
  quality->setObjectName(QStringLiteral("settings.export.quality"));
  quality->setAccessibleName(QStringLiteral("JPEG quality"));
  quality->setRange(1, 100);
  column->addWidget(quality);
  qualitySection->addRow(qualityColumn);
  QLabel *hint = SettingsForm::caption(qualitySection, QString());
  hint->setObjectName(QStringLiteral("settings.export.qualityHint"));
  connect(quality, &QSlider::valueChanged, &defaults,
          [&defaults](int value) { defaults.setValue(AppStorageKeys::defaultExportQuality, double(value)); });
  SettingsForm::follow(defaults, AppStorageKeys::defaultExportQuality, quality, [quality, readout, &defaults] {
    const double stored = defaults.number(AppStorageKeys::defaultExportQuality);
    readout->setText(qualityReadout(stored));
    // Unlike activated, valueChanged also fires for setValue. Without the blocker a stored 87.6
    // would be shown as 88 and at once written back as 88. The slider also clamps to 1 to 100, and
    // the block keeps that from altering the stored number.
    const QSignalBlocker quiet(quality);
    quality->setValue(int(std::lround(stored)));
  });
  SettingsForm::follow(defaults, AppStorageKeys::defaultExportFormat, format,
                       [format, qualitySection, qualityColumn, opacity, hint, &defaults] {
                         const QString stored = defaults.text(AppStorageKeys::defaultExportFormat);
                         const QSignalBlocker quiet(format);
                         // An unknown stored format makes findData return -1, which leaves the box
                         // without a selection.
                         format->setCurrentIndex(format->findData(stored));
                         // A hint means that quality does not apply to this format: the column is
                         // disabled and drawn at half opacity, and the hint's row appears. Without
                         // one the row is hidden, so it leaves no gap.
                         const std::optional<QString> why = qualityHint(stored);
                         qualityColumn->setEnabled(!why);
                         opacity->setOpacity(why ? 0.5 : 1.0);
                         hint->setText(why.value_or(QString()));
                         qualitySection->setRowVisible(hint, why.has_value());
                       });

  QFormLayout *resize = form.section(QStringLiteral("Resize"));
  auto *longEdge = new QComboBox;
  longEdge->setObjectName(QStringLiteral("settings.export.longEdge"));
  for (const int pixels : longEdgeOptions) longEdge->addItem(longEdgeLabel(pixels), pixels);
  resize->addRow(QStringLiteral("Long edge"), longEdge);
  SettingsForm::caption(
      resize, QStringLiteral("Scales the longest side on export; full resolution leaves the image unscaled."));
  SettingsForm::follow(defaults, AppStorageKeys::defaultExportLongEdge, longEdge, [longEdge, &defaults] {
    const QSignalBlocker quiet(longEdge);
    // A stored length that is not among longEdgeOptions also gives -1 and an empty box; the stored
    // number itself stays as it is.
    longEdge->setCurrentIndex(longEdge->findData(int(defaults.integer(AppStorageKeys::defaultExportLongEdge))));
  });
  connect(longEdge, &QComboBox::activated, &defaults, [longEdge, &defaults](int index) {
    defaults.setValue(AppStorageKeys::defaultExportLongEdge, longEdge->itemData(index).toInt());
  });
}

}  // namespace vornel::shell
