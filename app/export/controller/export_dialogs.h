#pragma once

// The modal questions an export asks: where to save one file, which folder
// takes a batch, and a name for a preset. Answered by real dialogs in the
// application and by scripts in tests.

#include <QSize>
#include <QString>

#include <optional>

namespace vornel::exporting {

class ExportDialogs {
 public:
  virtual ~ExportDialogs() = default;

  // The file to write, or nothing when the user cancels; the dialog confirms
  // overwriting an existing file.
  virtual std::optional<QString> chooseSaveFile(const QString &suggestedName, const QString &nameFilter,
                                                const QString &defaultSuffix) = 0;
  // The folder to export into, or nothing when the user cancels. `message`
  // is the dialog's title and label; `acceptLabel` its accept button.
  virtual std::optional<QString> chooseFolder(const QString &message, const QString &acceptLabel) = 0;
  // A name typed into a field of `fieldSize` pre-filled with `suggestion`,
  // or nothing unless the user chose "Save".
  virtual std::optional<QString> askName(const QString &message, const QString &informativeText,
                                         const QString &suggestion, QSize fieldSize) = 0;
};

}  // namespace vornel::exporting
