#pragma once

// The export's questions as the desktop's dialogs: a save dialog for one
// file, a folder dialog for a batch, and the name prompt.

#include "export/controller/export_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace vornel::exporting {

class WidgetExportDialogs final : public ExportDialogs {
 public:
  // The dialogs are modal over `parent` (the main window), when there is one.
  explicit WidgetExportDialogs(QWidget *parent = nullptr) : parent_(parent) {}

  std::optional<QString> chooseSaveFile(const QString &suggestedName, const QString &nameFilter,
                                        const QString &defaultSuffix) override;
  std::optional<QString> chooseFolder(const QString &message, const QString &acceptLabel) override;
  std::optional<QString> askName(const QString &message, const QString &informativeText, const QString &suggestion,
                                 QSize fieldSize) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace vornel::exporting
