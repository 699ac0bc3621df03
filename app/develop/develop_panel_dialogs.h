#pragma once

// The modal questions the Develop sidebar asks: a name for a version, and
// the confirmation of a step that cannot be undone. Answered by the
// application's dialogs, and by scripts in tests.

#include <QString>

#include <optional>

namespace vornel::develop {

class DevelopPanelDialogs {
 public:
  virtual ~DevelopPanelDialogs() = default;

  // The text typed into a field pre-filled with `suggestion`, or nothing
  // unless the user chose `acceptLabel`.
  virtual std::optional<QString> askName(const QString &message, const QString &informativeText,
                                         const QString &suggestion, const QString &acceptLabel) = 0;
  // True only when the user chose `confirmLabel` in a warning.
  virtual bool confirm(const QString &message, const QString &informativeText, const QString &confirmLabel) = 0;
};

}  // namespace vornel::develop
