#include "kit/views/file_dialog_start.h"

#include "kit/file_dialog_folder.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace vornel::kit {

namespace {

QString &lastDialogFolder() {
  static QString folder;
  return folder;
}

}  // namespace

void startWhereTheLastDialogEnded(QFileDialog &dialog) {
  dialog.setDirectory(fileDialogStartFolder(
      lastDialogFolder(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), QDir::homePath()));
  QObject::connect(&dialog, &QDialog::accepted, &dialog,
                   [&dialog] { lastDialogFolder() = dialog.directory().absolutePath(); });
}

}  // namespace vornel::kit
