#pragma once

// Where the program's file dialogs start: where the photographer last was
// with a dialog of the same purpose, not wherever the program happened to be
// started from.

#include <QString>
#include <QStringList>

namespace vornel::kit {

// One per purpose: dialogs of one kind share where they were left, and no
// other kind moves it.
enum class FileChooserKind {
  photoToOpen,
  foldersToAdd,
  editsBackup,
  exportDestination,  // single exports and batches alike
  creativeLut,
  presetFile,  // imported and exported alike
};

// The folder a dialog of the kind was left in while it still exists; else
// the Pictures folder while it exists; else home.
QString fileDialogStartFolder(const QString &lastUsed, const QString &pictures, const QString &home);

// The folder an accepted dialog was left in, from what it chose (absolute
// paths): the folder of a chosen file, a chosen folder itself, or the folder
// holding several folders chosen together. The folder the dialog showed is
// no guide: a path typed whole into its name field leaves it where it was.
QString folderOfChoice(const QStringList &chosen, bool choseFolders);

}  // namespace vornel::kit
