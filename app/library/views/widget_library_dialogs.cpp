/*
 * Turns the store's questions into dialogs whose answer is a plain return value. The trash and
 * folder questions wait in exec, a nested event loop, so other events are still handled before
 * they return. Every dialog takes its parent from front, and the name question is passed on to the
 * kit's prompt.
 */
#include "library/views/widget_library_dialogs.h"

#include "kit/views/file_dialog_start.h"
#include "kit/views/name_prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vornel::library {

namespace {

// A modal dialog already open wins over the active window, so the new question stacks above it.
// With neither, the result is null and the dialog has no parent.
QWidget *front() {
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

}  // namespace

bool WidgetLibraryDialogs::confirmTrash(const QString &title, const QString &informativeText) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Vornel"), title, QMessageBox::NoButton, front());
  box.setInformativeText(informativeText);
  QPushButton *trash = box.addButton(QStringLiteral("Move to Trash"), QMessageBox::AcceptRole);
  QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.setDefaultButton(trash);
  box.setEscapeButton(cancel);
  box.exec();
  // exec's return value is opaque for custom buttons, so the clicked one is compared; Escape
  // arrives here as Cancel and gives false.
  return box.clickedButton() == trash;
}

std::optional<QString> WidgetLibraryDialogs::chooseFolder(const QString &message, const QString &acceptLabel) {
  QFileDialog dialog(front(), message);
  // The desktop's own folder dialogs show neither the message nor the label.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setLabelText(QFileDialog::Accept, acceptLabel);
  kit::startWhereTheLastOfItsKindEnded(dialog, kit::FileChooserKind::editsBackup);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> WidgetLibraryDialogs::askName(const QString &message, const QString &informativeText,
                                                     const QString &suggestion, QSize fieldSize) {
  return kit::NamePrompt::ask(front(), message, informativeText, suggestion, fieldSize);
}

}  // namespace vornel::library
