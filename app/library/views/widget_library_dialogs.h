#pragma once

// The library store's questions as the desktop's dialogs, modal over the
// window in front.

#include "library/store/library_dialogs.h"

namespace vornel::library {

class WidgetLibraryDialogs final : public LibraryDialogs {
 public:
  bool confirmTrash(const QString &title, const QString &informativeText) override;
  std::optional<QString> chooseFolder(const QString &message, const QString &acceptLabel) override;
  std::optional<QString> askName(const QString &message, const QString &informativeText, const QString &suggestion,
                                 QSize fieldSize) override;
};

}  // namespace vornel::library
