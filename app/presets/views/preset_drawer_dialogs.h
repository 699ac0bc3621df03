#pragma once

// The questions the presets drawer asks: a file to import, a destination to
// export to, and a text for renaming or moving a preset. The application
// answers them with file dialogs and the name prompt; tests answer directly.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vornel::presets {

struct PresetDrawerDialogs {
  std::function<std::optional<QString>(QWidget *parent)> chooseImportFile;
  std::function<std::optional<QString>(QWidget *parent)> chooseExportFile;
  // The text as typed, or nothing unless confirmed.
  std::function<std::optional<QString>(QWidget *parent, const QString &message, const QString &informativeText,
                                       const QString &text)>
      askText;

  static PresetDrawerDialogs widgets();
};

}  // namespace vornel::presets
