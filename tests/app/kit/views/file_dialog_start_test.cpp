#include "kit/views/file_dialog_start.h"

#include "basics/app_defaults.h"
#include "widget_test_env.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vornel::kit {
namespace {

// The settings of one launch, on a file that outlives it.
void launchWithSettings(const QString &settingsFile) {
  shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(settingsFile));
}

// A dialog as the program makes them, not the platform's own, so that a test
// can choose in it.
std::unique_ptr<QFileDialog> chooser(QFileDialog::FileMode mode, FileChooserKind kind) {
  auto dialog = std::make_unique<QFileDialog>();
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(mode);
  startWhereTheLastOfItsKindEnded(*dialog, kind);
  return dialog;
}

// As text, so that a failure shows the paths.
std::string canonical(const QString &folder) { return QFileInfo(folder).canonicalFilePath().toStdString(); }

// The folder each kind of chooser was left in goes into the settings file,
// under the kind's key; at the next launch, the file alone says where each
// kind starts, and a folder removed since then falls back to Pictures (home
// without one).
TEST(FileDialogStart, EachKindStartsWhereItWasLeftInAnEarlierLaunch) {
  test::ensureWidgetApplication();
  const QString processSettings = shell::AppDefaults::store().filePath();
  QTemporaryDir dir;
  using namespace shell::AppStorageKeys;
  struct Case {
    FileChooserKind kind;
    QFileDialog::FileMode mode;
    QString key;
    QString chosenFolder, earlierLaunchFolder;
  };
  const Case cases[] = {
      {FileChooserKind::photoToOpen, QFileDialog::ExistingFile, photoToOpenFolder, "Shoots/2026-12-01", "Shoots/Old"},
      {FileChooserKind::foldersToAdd, QFileDialog::Directory, foldersToAddFolder, "Shoots", "Archive"},
      {FileChooserKind::editsBackup, QFileDialog::Directory, editsBackupFolder, "Backups", "USB/Backups"},
      {FileChooserKind::exportDestination, QFileDialog::Directory, exportDestinationFolder, "Exports/Web", "Prints"},
      {FileChooserKind::creativeLut, QFileDialog::ExistingFile, creativeLutFolder, "LUTs", "LUTs/Film"},
      {FileChooserKind::presetFile, QFileDialog::ExistingFile, presetFileFolder, "Presets", "Shared/Presets"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(c.chosenFolder));
    ASSERT_TRUE(QDir(dir.path()).mkpath(c.earlierLaunchFolder));
  }

  launchWithSettings(dir.filePath("this-launch.json"));
  for (const Case &c : cases) {
    const auto dialog = chooser(c.mode, c.kind);
    const QString folder = dir.filePath(c.chosenFolder);
    const QString chosen = c.mode == QFileDialog::Directory ? folder : folder + "/chosen.file";
    if (chosen != folder) ASSERT_TRUE(QFile(chosen).open(QIODevice::WriteOnly));
    dialog->selectFile(chosen);
    emit dialog->accepted();
  }
  shell::AppDefaults::store().sync();
  const shell::AppDefaults written(dir.filePath("this-launch.json"));
  for (const Case &c : cases)
    EXPECT_EQ(canonical(written.text(c.key)), canonical(dir.filePath(c.chosenFolder))) << c.key.toStdString();

  {
    shell::AppDefaults earlierLaunch(dir.filePath("earlier-launch.json"));
    for (const Case &c : cases) earlierLaunch.setValue(c.key, dir.filePath(c.earlierLaunchFolder));
  }
  launchWithSettings(dir.filePath("earlier-launch.json"));
  for (const Case &c : cases) {
    EXPECT_EQ(canonical(chooser(c.mode, c.kind)->directory().path()), canonical(dir.filePath(c.earlierLaunchFolder)))
        << c.key.toStdString();
  }

  ASSERT_TRUE(QDir(dir.filePath("Prints")).removeRecursively());
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString fallback = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
  EXPECT_EQ(canonical(chooser(QFileDialog::Directory, FileChooserKind::exportDestination)->directory().path()),
            canonical(fallback));
  launchWithSettings(processSettings);
}

}  // namespace
}  // namespace vornel::kit
