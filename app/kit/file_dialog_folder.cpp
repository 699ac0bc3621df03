#include "kit/file_dialog_folder.h"

#include <QFileInfo>

namespace vornel::kit {

QString fileDialogStartFolder(const QString &lastUsed, const QString &pictures, const QString &home) {
  for (const QString &folder : {lastUsed, pictures})
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return home;
}

}  // namespace vornel::kit
