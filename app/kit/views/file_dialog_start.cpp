/*
 * Starts a file dialog in the folder stored for its kind and, once the dialog is accepted, stores
 * the folder of the new choice under the same key.
 */
#include "kit/views/file_dialog_start.h"

#include "basics/app_defaults.h"

#include <QDir>
#include <QFileDialog>
#include <QMap>
#include <QStandardPaths>

namespace vornel::kit {

namespace {

QString lastFolderKey(FileChooserKind kind) {
  using namespace shell::AppStorageKeys;
  // Built once, on the first call; a kind without an entry here would yield an empty key.
  static const QMap<FileChooserKind, QString> keys{
      {FileChooserKind::photoToOpen, photoToOpenFolder}, {FileChooserKind::foldersToAdd, foldersToAddFolder},
      {FileChooserKind::editsBackup, editsBackupFolder}, {FileChooserKind::exportDestination, exportDestinationFolder},
      {FileChooserKind::creativeLut, creativeLutFolder}, {FileChooserKind::presetFile, presetFileFolder},
  };
  return keys.value(kind);
}

}  // namespace

void startWhereTheLastOfItsKindEnded(QFileDialog &dialog, FileChooserKind kind) {
  dialog.setDirectory(fileDialogStartFolder(shell::AppDefaults::store().text(lastFolderKey(kind)),
                                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                            QDir::homePath()));
  // The dialog is also the connection's context, so the captured reference is not used after it is
  // gone. The file mode is read on acceptance.
  QObject::connect(&dialog, &QDialog::accepted, &dialog, [&dialog, kind] {
    const QString folder = folderOfChoice(dialog.selectedFiles(), dialog.fileMode() == QFileDialog::Directory);
    // An empty result leaves the folder stored earlier in place.
    if (!folder.isEmpty()) shell::AppDefaults::store().setValue(lastFolderKey(kind), folder);
  });
}

}  // namespace vornel::kit
