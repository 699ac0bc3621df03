#include "presets/views/preset_drawer_dialogs.h"

#include "kit/views/name_prompt.h"

#include <QDir>
#include <QFileDialog>

namespace vornel::presets {

namespace {
const QSize promptFieldSize{240, 24};
}

PresetDrawerDialogs PresetDrawerDialogs::widgets() {
  return {
      [](QWidget *parent) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Import Presets"));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
      },
      [](QWidget *parent) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export My Presets"),
                                                          QDir::home().filePath(QStringLiteral("Vornel Presets.json")));
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
      },
      [](QWidget *parent, const QString &message, const QString &informativeText, const QString &text) {
        return kit::NamePrompt::ask(parent, message, informativeText, text, promptFieldSize);
      },
  };
}

}  // namespace vornel::presets
