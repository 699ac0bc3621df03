/*
 * Makes a function that runs a modal open dialog on each call and returns the path of the chosen
 * .cube file, or nullopt when the dialog is cancelled.
 */
#include "develop/views/cube_file_dialog.h"

#include "kit/views/file_dialog_start.h"

#include <QFileDialog>
#include <QPointer>

namespace vornel::develop {

session::CubeFileChooser cubeFileDialog(QWidget *parent) {
  // If the window is gone by the time of a call, the pointer is null and the dialog opens without
  // a parent.
  return [parent = QPointer<QWidget>(parent)]() -> std::optional<QString> {
    QFileDialog dialog(parent, QStringLiteral("Load Creative LUT"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(QStringLiteral("Cube LUT (*.cube *.CUBE)"));
    kit::startWhereTheLastOfItsKindEnded(dialog, kit::FileChooserKind::creativeLut);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first();
  };
}

}  // namespace vornel::develop
