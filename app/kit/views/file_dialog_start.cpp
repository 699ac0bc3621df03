#include "kit/views/file_dialog_start.h"

#include <QDir>
#include <QFileDialog>
#include <QMap>
#include <QStandardPaths>

namespace vornel::kit {

namespace {

QMap<FileChooserKind, QString> &lastFolders() {
  static QMap<FileChooserKind, QString> folders;
  return folders;
}

}  // namespace

void startWhereTheLastOfItsKindEnded(QFileDialog &dialog, FileChooserKind kind) {
  dialog.setDirectory(fileDialogStartFolder(
      lastFolders().value(kind), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath()));
  QObject::connect(&dialog, &QDialog::accepted, &dialog, [&dialog, kind] {
    const QString folder = folderOfChoice(dialog.selectedFiles(), dialog.fileMode() == QFileDialog::Directory);
    if (!folder.isEmpty()) lastFolders().insert(kind, folder);
  });
}

}  // namespace vornel::kit
