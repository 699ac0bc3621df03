/*
 * Asks the export's questions with modal dialogs and hands each answer back as an optional, where
 * nullopt means that nothing was chosen. Both file dialogs are set up here, start from the same
 * remembered kind of place and end in chosenPath(). Every question picks its owner at the moment
 * it is asked.
 */
#include "export/views/widget_export_dialogs.h"

#include "kit/views/file_dialog_start.h"
#include "kit/views/name_prompt.h"

#include <QApplication>
#include <QFileDialog>

namespace vornel::exporting {

namespace {

// Over the export sheet while it is up, so the question sits on what asked it.
QWidget *owner(QWidget *fallback) {
  // With no modal widget up and a null fallback, the dialog simply has no parent.
  QWidget *modal = QApplication::activeModalWidget();
  return modal ? modal : fallback;
}

// Blocks until the dialog closes. Cancelling, an empty selection and an empty path all give
// nullopt, so callers get a path with something in it.
std::optional<QString> chosenPath(QFileDialog &dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first();
}

}  // namespace

std::optional<QString> WidgetExportDialogs::chooseSaveFile(const QString &suggestedName, const QString &nameFilter,
                                                           const QString &defaultSuffix) {
  QFileDialog dialog(owner(parent_));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(nameFilter);
  dialog.setDefaultSuffix(defaultSuffix);
  kit::startWhereTheLastOfItsKindEnded(dialog, kit::FileChooserKind::exportDestination);
  // Selected after the start folder is set, so the suggested name applies to that folder.
  dialog.selectFile(suggestedName);
  return chosenPath(dialog);
}

std::optional<QString> WidgetExportDialogs::chooseFolder(const QString &message, const QString &acceptLabel) {
  QFileDialog dialog(owner(parent_), message);
  // The desktop's own folder dialogs show neither the message nor the label.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  // Files are left out of the listing, as only a folder can be the answer.
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setLabelText(QFileDialog::LookIn, message);
  dialog.setLabelText(QFileDialog::Accept, acceptLabel);
  kit::startWhereTheLastOfItsKindEnded(dialog, kit::FileChooserKind::exportDestination);
  return chosenPath(dialog);
}

std::optional<QString> WidgetExportDialogs::askName(const QString &message, const QString &informativeText,
                                                    const QString &suggestion, QSize fieldSize) {
  return kit::NamePrompt::ask(owner(parent_), message, informativeText, suggestion, fieldSize);
}

}  // namespace vornel::exporting
