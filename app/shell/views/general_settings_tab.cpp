/*
 * Builds the general preferences as a form over AppDefaults, with sections for appearance, the
 * library and accessibility. The surround box and the thumbnail slider each have a handler that
 * writes the user's choice and a follow callback that shows the stored value with signals blocked,
 * so that displaying it does not write it again. The check boxes are made by SettingsForm from the
 * defaults and a key, and need no handler here.
 */
#include "shell/views/general_settings_tab.h"

#include "kit/views/canvas_surround.h"
#include "kit/views/theme.h"
#include "basics/app_defaults.h"
#include "basics/settings_texts.h"
#include "kit/gui/symbol_icon.h"
#include "shell/views/settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vornel::shell {
namespace {

// The slider moves in tens of pixels.
constexpr int thumbnailStep = 10;

// The label is created without a parent; it gets one when the layout holding it is installed in
// the form.
QLabel *symbolLabel(const QString &name, const QColor &tint) {
  auto *label = new QLabel;
  label->setPixmap(kit::symbolIcon(name, tint).pixmap(14, 14));
  return label;
}

}  // namespace

GeneralSettingsTab::GeneralSettingsTab(AppDefaults &defaults, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings.general"));
  SettingsForm form(this);

  QFormLayout *appearance = form.section(QStringLiteral("Appearance"));
  auto *surround = new QComboBox;
  surround->setObjectName(QStringLiteral("settings.general.canvasSurround"));
  for (const kit::CanvasSurround choice : kit::allCanvasSurrounds)
    surround->addItem(kit::label(choice), kit::rawValue(choice));
  appearance->addRow(QStringLiteral("Canvas surround"), surround);
  SettingsForm::follow(defaults, AppStorageKeys::canvasSurround, surround, [surround, &defaults] {
    const QSignalBlocker quiet(surround);
    // Matches on the raw value kept as item data, not on the label. A value that fits no choice
    // gives index -1, and the box shows nothing selected.
    surround->setCurrentIndex(surround->findData(defaults.text(AppStorageKeys::canvasSurround)));
  });
  connect(surround, &QComboBox::activated, &defaults, [surround, &defaults](int index) {
    defaults.setValue(AppStorageKeys::canvasSurround, surround->itemData(index));
  });
  SettingsForm::caption(appearance,
                        QStringLiteral("The workspace uses translucent panels; Reduce Transparency (below) makes them "
                                       "opaque. The canvas surround sets the grading context around the photo."));

  QFormLayout *library = form.section(QStringLiteral("Library"));
  QCheckBox *badge = SettingsForm::checkBox(defaults, AppStorageKeys::showEXIFChips,
                                            QStringLiteral("Show format badge on thumbnails"));
  badge->setObjectName(QStringLiteral("settings.general.showEXIF"));
  library->addRow(badge);
  QCheckBox *soft = SettingsForm::checkBox(defaults, AppStorageKeys::showSharpnessBadge,
                                           QStringLiteral("Flag soft (out-of-focus) frames"));
  soft->setObjectName(QStringLiteral("settings.general.showSharpness"));
  library->addRow(soft);
  SettingsForm::caption(library, QStringLiteral("Marks grossly soft shots with a corner badge and enables Sort by "
                                                "Sharpness. On-device, deterministic — never AI."));

  auto *sizeTitle = new QLabel(QStringLiteral("Default thumbnail size"));
  auto *sizeReadout = new QLabel;
  sizeReadout->setObjectName(QStringLiteral("settings.general.thumbnailSizeReadout"));
  sizeReadout->setFont(kit::Theme::captionMono());
  sizeReadout->setForegroundRole(QPalette::PlaceholderText);
  auto *titleRow = new QHBoxLayout;
  titleRow->addWidget(sizeTitle);
  titleRow->addStretch(1);
  titleRow->addWidget(sizeReadout);
  auto *slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QStringLiteral("settings.general.thumbnailSize"));
  slider->setAccessibleName(QStringLiteral("Default thumbnail size"));
  // The slider counts steps, not pixels: its range is 10 to 26, standing for 100 to 260 pixels.
  // This way it can only stop on multiples of ten. A change to thumbnailStep should divide both
  // limits evenly, or integer division will shift the ends.
  slider->setRange(100 / thumbnailStep, 260 / thumbnailStep);
  // One step, or 10 pixels, for a page as well; Qt's default page of 10 would cross more than half
  // of the 16 steps.
  slider->setPageStep(1);
  // The tint is read once, while the tab is built, so the two icons keep it if the palette changes
  // later.
  const QColor tint = palette().color(QPalette::WindowText);
  auto *sliderRow = new QHBoxLayout;
  sliderRow->addWidget(symbolLabel(QStringLiteral("photo"), tint));
  sliderRow->addWidget(slider, 1);
  sliderRow->addWidget(symbolLabel(QStringLiteral("photo.fill"), tint));
  auto *sizeColumn = new QVBoxLayout;
  sizeColumn->setSpacing(4);
  sizeColumn->addLayout(titleRow);
  sizeColumn->addLayout(sliderRow);
  library->addRow(sizeColumn);
  SettingsForm::follow(defaults, AppStorageKeys::defaultThumbnailSize, slider, [slider, sizeReadout, &defaults] {
    const double size = defaults.number(AppStorageKeys::defaultThumbnailSize);
    // The readout takes the stored size, while the slider takes the nearest step. A stored 184 is
    // handed to the readout unrounded and puts the slider at 18; with signals blocked it is not
    // overwritten by 180.
    sizeReadout->setText(thumbnailSizeReadout(size));
    const QSignalBlocker quiet(slider);
    slider->setValue(int(std::lround(size / thumbnailStep)));
  });
  // Turns steps back into pixels, 18 becoming 180.0, and stores a double because the size is read
  // back with number().
  connect(slider, &QSlider::valueChanged, &defaults, [&defaults](int tens) {
    defaults.setValue(AppStorageKeys::defaultThumbnailSize, double(tens * thumbnailStep));
  });

  // This platform's stand-ins for the desktop's accessibility switches.
  QFormLayout *accessibility = form.section(QStringLiteral("Accessibility"));
  // The key is held by reference, which is enough because the table is used only within this
  // constructor and refers to the AppStorageKeys constants.
  const struct {
    const QString &key;
    QString title;
  } switches[] = {{AppStorageKeys::reduceMotion, QStringLiteral("Reduce motion")},
                  {AppStorageKeys::reduceTransparency, QStringLiteral("Reduce transparency")},
                  {AppStorageKeys::increaseContrast, QStringLiteral("Increase contrast")}};
  for (const auto &entry : switches) {
    QCheckBox *box = SettingsForm::checkBox(defaults, entry.key, entry.title);
    // Takes the part of the key after its last dot, so a key ending in ".reduceMotion" names its
    // box "settings.general.reduceMotion". Renaming that part of a key therefore renames the
    // widget too.
    box->setObjectName(QStringLiteral("settings.general.") + entry.key.section(QLatin1Char('.'), -1));
    accessibility->addRow(box);
  }
}

}  // namespace vornel::shell
