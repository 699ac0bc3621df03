/*
 * Answers the drawer's three questions with modal widgets. Both file questions run through one
 * helper and differ only in title, mode and suggested name, while the text question goes to the
 * name prompt. Each answer is an optional, so a cancelled file dialog reaches the caller as
 * nothing rather than as an empty path.
 */
#include "presets/views/preset_drawer_dialogs.h"

#include "kit/views/file_dialog_start.h"
#include "kit/views/name_prompt.h"

#include <QFileDialog>

namespace vornel::presets {

namespace {

const QSize promptFieldSize{240, 24};

// One file, any type, in the folder the last presets file came from.
std::optional<QString> choosePresetFile(QWidget *parent, const QString &title, QFileDialog::AcceptMode mode,
                                        const QString &suggestedName) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(mode);
  // Opening insists on a file that exists; saving must also accept a name not yet on disk.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  kit::startWhereTheLastOfItsKindEnded(dialog, kit::FileChooserKind::presetFile);
  if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
  // An accepted dialog with no selection counts as cancelled, so first() is not reached on an
  // empty list.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

}  // namespace

PresetDrawerDialogs PresetDrawerDialogs::widgets() {
  return {
      [](QWidget *parent) {
        return choosePresetFile(parent, QStringLiteral("Import Presets"), QFileDialog::AcceptOpen, QString());
      },
      [](QWidget *parent) {
        return choosePresetFile(parent, QStringLiteral("Export My Presets"), QFileDialog::AcceptSave,
                                QStringLiteral("Vornel Presets.json"));
      },
      [](QWidget *parent, const QString &message, const QString &informativeText, const QString &text) {
        return kit::NamePrompt::ask(parent, message, informativeText, text, promptFieldSize);
      },
  };
}

}  // namespace vornel::presets
