#pragma once

// The modal questions the library store asks: whether to move photos to the
// trash, which folder takes a backup of the edits, and a name for a preset.
// Answered by the desktop's dialogs in the application and by scripts in
// tests.

#include <QSize>
#include <QString>

#include <optional>

namespace vornel::library {

class LibraryDialogs {
 public:
  virtual ~LibraryDialogs() = default;

  // A warning with "Move to Trash" (the default) and "Cancel"; true for the first.
  virtual bool confirmTrash(const QString &title, const QString &informativeText) = 0;
  // A folder, which the dialog may create, or nothing when the user cancels.
  // `message` is the dialog's title; `acceptLabel` its accept button.
  virtual std::optional<QString> chooseFolder(const QString &message, const QString &acceptLabel) = 0;
  // A name typed into a field of `fieldSize` holding `suggestion`, or
  // nothing unless the user chose "Save".
  virtual std::optional<QString> askName(const QString &message, const QString &informativeText,
                                         const QString &suggestion, QSize fieldSize) = 0;
};

}  // namespace vornel::library
