/*
 * Asks for folders and shows warnings in modal dialogs, each built for one call and gone when it
 * returns. The picker is built by a free function, apart from the class that runs it.
 */
#include "library/views/add_folder_dialog.h"

#include "kit/views/file_dialog_start.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QMessageBox>

namespace vornel::library {

std::unique_ptr<QFileDialog> makeAddFolderDialog(QWidget *parent) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  // The views searched for below belong to Qt's own dialog; a native one would not offer them, so
  // this option is set before the search.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add to Library"));
  kit::startWhereTheLastOfItsKindEnded(*dialog, kit::FileChooserKind::foldersToAdd);
  // The dialog has a list view and a detail view, both named by Qt; each
  // gets the selection of several folders.
  for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>()) {
    if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  return dialog;
}

AddFolderDialog::AddFolderDialog(QWidget *parent) : parent_(parent) {}

std::optional<QList<QUrl>> AddFolderDialog::chooseFolders() {
  const std::unique_ptr<QFileDialog> dialog = makeAddFolderDialog(parent_);
  // Cancelling answers nothing at all, which a caller can tell from a list of folders.
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  return dialog->selectedUrls();
}

void AddFolderDialog::showWarning(const QString &message, const QString &informativeText) {
  QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok, parent_);
  box.setInformativeText(informativeText);
  box.exec();
}

}  // namespace vornel::library
