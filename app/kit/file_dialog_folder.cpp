/*
 * Picks the folder a file dialog starts in, and derives the folder to remember from what was
 * chosen.
 */
#include "kit/file_dialog_folder.h"

#include <QFileInfo>

namespace vornel::kit {

QString fileDialogStartFolder(const QString &lastUsed, const QString &pictures, const QString &home) {
  for (const QString &folder : {lastUsed, pictures})
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return home;
}

QString folderOfChoice(const QStringList &chosen, bool choseFolders) {
  if (chosen.isEmpty()) return {};
  const QFileInfo first(chosen.first());
  // Choosing /a/b alone gives /a/b; choosing /a/b and /a/c together gives /a.
  return choseFolders && chosen.size() == 1 ? first.absoluteFilePath() : first.absolutePath();
}

}  // namespace vornel::kit
