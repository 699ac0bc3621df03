/*
 * Asks for one existing photo through a blocking file dialog, filtered by the library's own list
 * of extensions, and answers nothing when it is dismissed.
 */
#include "library/views/file_dialog_open_panel.h"

#include "kit/views/file_dialog_start.h"
#include "photos/library_formats.h"

#include <QFileDialog>

#include <algorithm>

namespace vornel::library {

QString FileDialogOpenPanel::nameFilter() {
  QStringList extensions(LibraryFormats::all().cbegin(), LibraryFormats::all().cend());
  // Sorted so the text doesn't depend on the order the list comes in: "png" and "jpg" give "Photos
  // (*.jpg *.JPG *.png *.PNG)".
  std::sort(extensions.begin(), extensions.end());
  QStringList patterns;
  for (const QString &ext : extensions) patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
  return QStringLiteral("Photos (%1)").arg(patterns.join(u' '));
}

std::optional<QUrl> FileDialogOpenPanel::choosePhoto() {
  QFileDialog dialog(parent_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(nameFilter());
  kit::startWhereTheLastOfItsKindEnded(dialog, kit::FileChooserKind::photoToOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
  return dialog.selectedUrls().first();
}

}  // namespace vornel::library
