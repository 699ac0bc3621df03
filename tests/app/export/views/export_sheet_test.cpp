/*
 * Drives the export sheet with synthesized keys, clicks and combo choices, and checks both what it
 * shows and what reaches the controller. The fixture first puts the controller into a single or
 * batch presentation over a fake library and photo source, then builds a sheet on it. Changes
 * travel both ways from there: widget input alters the controller's options, and options set on
 * the controller come back into the widgets. Dialog answers have to be scripted before the action
 * that asks for them, and results of an export are read after waiting for the controller to go
 * idle.
 */
#include "../controller/controller_fixture.h"
#include "export/controller/export_sheet_preview.h"
#include "export/views/export_preview_pane.h"
#include "export/views/export_sheet.h"
#include "export/views/export_sheet_controls.h"
#include "export/views/export_sheet_footer.h"
#include "kit/views/buttons.h"
#include "kit/views/param_slider.h"
#include "kit/views/segmented_well.h"
#include "widget_application.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace vornel::exporting::testing {
namespace {

class ExportSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made, and shown() makes widgets
    // later.
    ensureApplication();
    ASSERT_TRUE(dir.isValid());
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    library = std::make_unique<FakeLibrary>(dir.filePath("sidecars"));
    dialogs = std::make_shared<ScriptedDialogs>();
    controller.bind(*library, *defaults);
    controller.setDialogs(dialogs);
  }

  // The sheet for the open photo IMG_1.jpg of 6000 × 4000.
  ExportSheet &single() {
    const QString path = dir.filePath("IMG_1.jpg");
    // The library and the sheet's source each keep their own record of the open photo, so both get
    // the same id and path. The pixel size is given to the source alone.
    library->open = OpenPhoto{"photo-1", path, "IMG_1.jpg"};
    source.open = {QString("photo-1"), path, "IMG_1.jpg", 6000, 4000};
    controller.presentSingle();
    return shown();
  }

  // The sheet for `count` photos, the first IMG_0001.CR3.
  ExportSheet &batch(int count) {
    QList<library::LibraryPhoto> photos;
    // Pads the number to four digits, so n = 12 gives IMG_0012.CR3.
    for (int n = 1; n <= count; ++n)
      photos.append(photoAt(dir.filePath(QString("IMG_%1.CR3").arg(n, 4, 10, QChar('0')))));
    controller.presentBatch(photos);
    return shown();
  }

  // Builds a sheet for whatever the controller presents at that moment, so a present call has to
  // come first. A second call replaces the earlier sheet, while the controller stays the same.
  ExportSheet &shown() {
    sheet = std::make_unique<ExportSheet>(controller, source);
    sheet->show();
    return *sheet;
  }

  // Looks a widget up by object name and type. When there is none, the test is marked as failed
  // with the name, but the null pointer is still returned.
  template <class T>
  T *find(const char *name) const {
    auto *widget = sheet->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString text(const char *name) const { return find<QLabel>(name)->text(); }
  // isVisible() is true only when the ancestors are shown as well, so this works only after
  // shown() has put the sheet up.
  bool visible(const char *name) const { return find<QWidget>(name)->isVisible(); }
  ExportSheetFooter::Line line() const { return sheet->footer()->line(); }
  // Keeps the event loop running until the controller stops exporting; false means that 30 seconds
  // were not enough.
  bool finished() {
    return QTest::qWaitFor([this] { return !controller.isExporting(); }, 30000);
  }

  // Chooses a combo box's row as the user does.
  static void choose(QComboBox *combo, const QString &row) {
    const int index = combo->findText(row);
    ASSERT_GE(index, 0) << row.toStdString();
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice by the user, so it
    // is emitted by hand. It also goes out when the row is already the current one, which lets a
    // test pick "Custom…" twice in a row.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  static QStringList rows(const QComboBox *combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts.append(combo->itemText(i));
    return texts;
  }
  static void clickSegment(kit::SegmentedWell *well, const QString &label) {
    for (QAbstractButton *segment : well->segments())
      if (segment->text() == label) return QTest::mouseClick(segment, Qt::LeftButton);
    // A matching segment returns from inside the loop, so getting here means that no label fitted.
    ADD_FAILURE() << "no segment " << label.toStdString();
  }
  static QStringList titles(const QMenu *menu) {
    QStringList texts;
    // Separators have no title of their own, so a dash marks their place and one list comparison
    // covers the whole layout of the menu.
    for (const QAction *action : menu->actions()) texts.append(action->isSeparator() ? "—" : action->text());
    return texts;
  }

  // Members are destroyed in reverse order: the sheet goes first, while the controller and the
  // source it was built on still exist, and the folder goes last.
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  std::unique_ptr<FakeLibrary> library;
  std::shared_ptr<ScriptedDialogs> dialogs;
  ExportController controller;
  FakeSheetSource source;
  std::unique_ptr<ExportSheet> sheet;
};

TEST_F(ExportSheetTest, WithoutAPhotoNothingCanBeExported) {
  // source.open is left unset here, so the presentation is a single one without a photo, and the
  // details line has only the colour space to show.
  controller.presentSingle();
  shown();
  EXPECT_EQ(sheet->size(), QSize(780, 580));
  EXPECT_EQ(text("export.title"), "Export");
  EXPECT_EQ(text("export.details"), "sRGB");
  EXPECT_FALSE(sheet->footer()->exportButton()->isEnabled());
  EXPECT_FALSE(sheet->preview().image());
  EXPECT_EQ(sheet->previewPane()->badgeText(), "");
  // Return cannot start what the button cannot.
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  // An export begins by asking where to write, so an empty list of questions shows that none was
  // begun.
  EXPECT_TRUE(dialogs->asked.isEmpty());
}

TEST_F(ExportSheetTest, TheReadyLineNamesWhatTheExportWillWrite) {
  // One photo presented as a batch keeps the batch wording with its count, unlike single() below,
  // whose button says just "Export…".
  batch(1);
  EXPECT_EQ(text("export.title"), "Export 1 Photo");
  EXPECT_EQ(sheet->previewPane()->badgeText(), "1 of 1");
  EXPECT_EQ(text("export.outputName"), "IMG_0001_graded.jpg");
  EXPECT_EQ(text("export.details"), "1 photo · full resolution · sRGB");
  EXPECT_EQ(sheet->footer()->exportButton()->text(), "Export 1 Photo…");

  batch(12);
  EXPECT_EQ(text("export.title"), "Export 12 Photos");
  // Only the first name is spelled out and the others are counted: 12 − 1 = 11.
  EXPECT_EQ(text("export.outputName"), "IMG_0001_graded.jpg + 11 more");
  clickSegment(find<kit::SegmentedWell>("export.format"), "PNG");
  EXPECT_EQ(text("export.outputName"), "IMG_0001_graded.png + 11 more");
  QAccessibleInterface *button = QAccessible::queryAccessibleInterface(sheet->footer()->exportButton());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(QAccessible::Name), "Export 12 Photos…");

  single();
  EXPECT_EQ(text("export.details"), "6000 × 4000 px · sRGB");
  choose(find<QComboBox>("export.longEdge"), "2048");
  // The long edge goes from 6000 to 2048, so the short one becomes 4000 × 2048 / 6000 = 1365.33,
  // shown as 1365.
  EXPECT_EQ(text("export.details"), "2048 × 1365 px · sRGB");
  // Queried again because the earlier interface belonged to the button of the batch sheet, which
  // single() has replaced.
  button = QAccessible::queryAccessibleInterface(sheet->footer()->exportButton());
  EXPECT_EQ(button->text(QAccessible::Name), "Export…");
  EXPECT_TRUE(sheet->footer()->exportButton()->isEnabled());
}

TEST_F(ExportSheetTest, TheFooterFollowsASingleExportToItsSummary) {
  single();
  auto *close = sheet->closeButton();
  EXPECT_EQ(close->toolTip(), "Close");
  EXPECT_EQ(line(), ExportSheetFooter::Line::Ready);

  // Queued before the key press, because Return goes straight on to the question for a file.
  dialogs->answers = {dir.filePath("Final.jpg")};
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  // The export outlasts the key press, so the progress line can be read here, before finished()
  // waits for the end.
  ASSERT_TRUE(controller.isExporting());
  EXPECT_EQ(line(), ExportSheetFooter::Line::Progress);
  EXPECT_EQ(text("export.progressCount"), "0 of 1");
  EXPECT_EQ(text("export.progressName"), "Final.jpg");
  EXPECT_EQ(close->toolTip(), "Close — the export keeps running in the background");
  // Neither key means anything while the export runs.
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::Single);
  // Still the one question from the start of the export: the second Return opened no further
  // dialog.
  EXPECT_EQ(dialogs->asked.size(), 1);

  ASSERT_TRUE(finished());
  EXPECT_EQ(line(), ExportSheetFooter::Line::Summary);
  EXPECT_EQ(text("export.summary"), "Exported → Final.jpg");
  EXPECT_TRUE(visible("export.reveal"));
  QTest::mouseClick(find<QPushButton>("export.reveal"), Qt::LeftButton);
  EXPECT_EQ(library->revealed, QStringList{dir.filePath("Final.jpg")});
  EXPECT_EQ(close->toolTip(), "Close");
  // Return and Escape are the summary's "Done".
  QTest::keyClick(sheet.get(), Qt::Key_Return);
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::None);

  // A failure after a success still offers the earlier file.
  controller.presentSingle();
  // The sheet is the same one as before; presenting again takes it from the old summary back to
  // Ready.
  EXPECT_EQ(line(), ExportSheetFooter::Line::Ready);
  library->openPhotoFailure = QString("disk full");
  dialogs->answers = {dir.filePath("Again.jpg")};
  QTest::mouseClick(sheet->footer()->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(finished());
  EXPECT_EQ(text("export.summary"), "Export failed: disk full");
  EXPECT_TRUE(visible("export.reveal"));

  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::None);
}

TEST_F(ExportSheetTest, ABatchShowsItsCountAndASummaryWithoutRevealWhenNothingWasWritten) {
  batch(2);
  QStringList progressLines;
  // The states in between are gone by the time finished() returns, so the footer is noted down at
  // each change signal.
  QObject::connect(&controller, &ExportController::changed, sheet.get(), [&] {
    if (line() != ExportSheetFooter::Line::Progress || !controller.progress()) return;
    // The name is added only while its label is visible. That tells the bare "0 of 2" at the start
    // from "0 of 2 IMG_0001.CR3", where the count is still 0 although the first photo is being
    // worked on.
    const QString name = visible("export.progressName") ? " " + text("export.progressName") : QString();
    progressLines.append(text("export.progressCount") + name);
  });
  // Every photo fails to open: nothing is written, nothing to reveal.
  for (const library::LibraryPhoto &photo : controller.presentation().photos)
    library->scriptedEngine().failOpen.insert(photo.url.toLocalFile());
  // A batch is answered with a folder, where a single export takes the path of a file.
  dialogs->answers = {dir.path()};
  QTest::mouseClick(sheet->footer()->exportButton(), Qt::LeftButton);
  ASSERT_TRUE(finished());
  ASSERT_FALSE(progressLines.isEmpty());
  EXPECT_EQ(progressLines.first(), "0 of 2");
  EXPECT_TRUE(progressLines.contains("0 of 2 IMG_0001.CR3"));
  EXPECT_EQ(line(), ExportSheetFooter::Line::Summary);
  EXPECT_FALSE(visible("export.reveal"));
}

TEST_F(ExportSheetTest, EscapeAndTheWindowsCloseDismissTheReadySheet) {
  single();
  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::None);

  // One sheet serves all three ways of dismissal: each clears the controller's presentation, and
  // presentSingle() sets it again for the next.
  controller.presentSingle();
  sheet->close();
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::None);
  // Whoever showed the sheet takes it down.
  EXPECT_TRUE(sheet->isVisible());

  controller.presentSingle();
  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::None);
}

TEST_F(ExportSheetTest, FormatShowsQualityOrBitDepth) {
  single();
  auto *format = find<kit::SegmentedWell>("export.format");
  auto *quality = find<kit::ParamSlider>("export.quality");
  ASSERT_TRUE(quality->isVisible());
  EXPECT_EQ(quality->valueField()->text(), "92");  // a whole number, unsigned
  // Return commits the text, as it would after typing.
  quality->valueField()->setText("80");
  QTest::keyClick(quality->valueField(), Qt::Key_Return);
  ASSERT_EQ(controller.options().quality, 80);

  clickSegment(format, "PNG");
  EXPECT_EQ(controller.options().format, "png");
  EXPECT_FALSE(quality->isVisible());
  EXPECT_TRUE(visible("export.bitDepthRow"));
  clickSegment(find<kit::SegmentedWell>("export.bitDepth"), "16-bit");
  EXPECT_TRUE(controller.options().pngSixteenBit);

  clickSegment(format, "TIFF");
  EXPECT_FALSE(quality->isVisible());
  EXPECT_FALSE(visible("export.bitDepthRow"));

  clickSegment(format, "JPEG");
  EXPECT_TRUE(quality->isVisible());
  // PNG and TIFF only hid the slider, so the quality of 80 set earlier is still there when JPEG
  // comes back.
  EXPECT_EQ(controller.options().quality, 80);
}

TEST_F(ExportSheetTest, ThePresetsMenuOffersSavingAndDeletingOnlyWhatExists) {
  single();
  // The menu object stays the same while its entries change with the saved presets, so the actions
  // are fetched anew at each step.
  QMenu *menu = sheet->controls()->presetsMenu();
  EXPECT_EQ(titles(menu), (QStringList{"No saved presets", "—", "Save Current as Preset…"}));

  dialogs->answers = {QString("Web")};
  // Saving is the last entry only as long as no preset exists; after that "Delete Preset" takes
  // the last place.
  menu->actions().last()->trigger();
  ASSERT_EQ(controller.presets().size(), 1);
  EXPECT_EQ(titles(menu), (QStringList{"Web", "—", "Save Current as Preset…", "Delete Preset"}));

  // Moves the options away from what "Web" holds, so that the JPEG seen after choosing the preset
  // can come only from it.
  ExportOptionsM other;
  other.format = "tiff";
  controller.setOptions(other);
  menu->actions().first()->trigger();
  EXPECT_EQ(controller.options().format, "jpeg");
  EXPECT_EQ(controller.lastPreset()->name, "Web");

  // Deleting is a submenu with an entry for the saved preset, so "Web" is removed by triggering
  // the entry inside it.
  QMenu *remove = menu->actions().last()->menu();
  ASSERT_NE(remove, nullptr);
  remove->actions().first()->trigger();
  EXPECT_TRUE(controller.presets().isEmpty());
  EXPECT_EQ(titles(menu), (QStringList{"No saved presets", "—", "Save Current as Preset…"}));
}

TEST_F(ExportSheetTest, TheLongEdgePickerKeepsATypedEdge) {
  single();
  auto *picker = find<QComboBox>("export.longEdge");
  auto *field = find<QLineEdit>("export.customEdge");
  EXPECT_EQ(rows(picker), (QStringList{"Full", "4096", "2560", "2048", "1024", "Custom…"}));
  // Parsed by locale because QLocale accepts group separators, such as 3,000 in English, where a
  // plain toLongLong() would fail.
  const auto typed = [&] { return QLocale().toLongLong(field->text()); };

  choose(picker, "2048");
  EXPECT_EQ(picker->currentText(), "2048");
  EXPECT_FALSE(visible("export.customEdgeRow"));

  choose(picker, "Custom…");
  // The edge so far, 2048, has a row of its own, so "Custom…" does not keep it and starts at 3000.
  EXPECT_EQ(controller.options().longEdge, 3000);
  EXPECT_TRUE(visible("export.customEdgeRow"));
  EXPECT_EQ(typed(), 3000);

  ExportOptionsM fromPreset;
  fromPreset.longEdge = 1500;
  controller.setOptions(fromPreset);
  EXPECT_EQ(picker->currentText(), "Custom…");
  EXPECT_EQ(typed(), 1500);
  // 1500 has no row and is custom already, so choosing "Custom…" again must keep it and not go
  // back to 3000.
  choose(picker, "Custom…");
  EXPECT_EQ(controller.options().longEdge, 1500);

  struct Entry {
    const char *typed;
    qint64 stored;
    const char *row;
    bool customShown;
  };
  // The picker goes to the row that fits the stored edge: 1024 is listed and 0 is "Full", so both
  // leave "Custom…" and hide the field. -5 fits no row, is stored as typed and keeps the field
  // open.
  const Entry entries[] = {{"1024", 1024, "1024", false}, {"-5", -5, "Custom…", true}, {"0", 0, "Full", false}};
  const auto type = [&](const char *text) {
    field->setFocus();
    // With everything selected, the keystrokes replace the old number and are not added to it.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  };
  for (const Entry &entry : entries) {
    SCOPED_TRACE(entry.typed);
    // The entry before may have hidden the field, so it is opened again before typing.
    choose(picker, "Custom…");
    type(entry.typed);
    EXPECT_EQ(controller.options().longEdge, entry.stored);
    EXPECT_EQ(picker->currentText(), entry.row);
    EXPECT_EQ(visible("export.customEdgeRow"), entry.customShown);
  }
  // What is no number goes back to the stored edge.
  choose(picker, "Custom…");
  type("wide");
  // The last entry left the edge at 0, so "Custom…" started at 3000 once more, and that is the
  // stored edge that "wide" falls back to.
  EXPECT_EQ(controller.options().longEdge, 3000);
  EXPECT_EQ(typed(), 3000);
  choose(picker, "Full");
  EXPECT_EQ(controller.options().longEdge, 0);
  EXPECT_FALSE(visible("export.customEdgeRow"));
}

TEST_F(ExportSheetTest, NamingResolutionAndMetadataControls) {
  single();
  // A single export gets its path from the dialog, so the choice for name clashes appears only
  // with the batch further down.
  EXPECT_FALSE(visible("export.clashRow"));
  auto *suffix = find<QLineEdit>("export.suffix");
  suffix->selectAll();
  QTest::keyClick(suffix, Qt::Key_Backspace);
  EXPECT_EQ(controller.options().suffix, "");
  // The placeholder is only a hint: an empty suffix counts as a choice, and the naming line says
  // name.jpg, not name_graded.jpg.
  EXPECT_EQ(suffix->placeholderText(), "_graded");
  EXPECT_EQ(text("export.namingLine"), "Files export as name.jpg");
  // No Return follows, because the option takes on the text while it is being typed.
  QTest::keyClicks(suffix, "_w");
  EXPECT_EQ(controller.options().suffix, "_w");
  EXPECT_EQ(text("export.outputName"), "IMG_1_w.jpg");

  auto *dpi = find<QComboBox>("export.dpi");
  EXPECT_EQ(rows(dpi), (QStringList{"72 DPI", "150 DPI", "240 DPI", "300 DPI"}));
  EXPECT_EQ(dpi->currentText(), "300 DPI");
  choose(dpi, "150 DPI");
  EXPECT_EQ(controller.options().dpi, 150);
  ExportOptionsM odd = controller.options();
  odd.dpi = 96;
  controller.setOptions(odd);
  // 96 is none of the four rows, so the box shows no selection and does not pretend to a listed
  // value.
  EXPECT_EQ(dpi->currentIndex(), -1);

  choose(find<QComboBox>("export.colorSpace"), "Display P3");
  EXPECT_EQ(controller.options().colorSpace, ExportColorSpace::DisplayP3);

  auto *metadata = find<QCheckBox>("export.includeMetadata");
  auto *location = find<QCheckBox>("export.includeLocation");
  QTest::mouseClick(metadata, Qt::LeftButton);
  EXPECT_FALSE(controller.options().includeMetadata);
  EXPECT_FALSE(location->isEnabled());
  // Turning metadata off disables the location box but leaves its tick and its option alone, so
  // the earlier choice is back once metadata is on again.
  EXPECT_TRUE(location->isChecked());
  EXPECT_TRUE(controller.options().includeLocation);
  EXPECT_EQ(static_cast<QGraphicsOpacityEffect *>(location->graphicsEffect())->opacity(), 0.5);
  QTest::mouseClick(metadata, Qt::LeftButton);
  EXPECT_TRUE(location->isEnabled());

  // This replaces the sheet, so the widget pointers taken above must not be used from here on.
  batch(1);
  EXPECT_TRUE(visible("export.clashRow"));
  auto *clash = find<QComboBox>("export.collision");
  EXPECT_EQ(rows(clash), (QStringList{"Rename (add a number)", "Overwrite", "Skip"}));
  choose(clash, "Skip");
  EXPECT_EQ(controller.options().collision, ExportCollision::Skip);
}

}  // namespace
}  // namespace vornel::exporting::testing
