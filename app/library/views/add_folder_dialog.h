#pragma once

#include "library/add_folder_panel.h"

#include <QPointer>

#include <memory>

class QFileDialog;
class QWidget;

namespace vornel::library {

// The add-folder picker as a Qt dialog. The platform's own folder dialogs
// pick one folder at a time, so this is Qt's dialog, in folder mode, whose
// views allow extended selection.
std::unique_ptr<QFileDialog> makeAddFolderDialog(QWidget *parent);

// The add-folder panel over real dialogs, modal to `parent`.
class AddFolderDialog : public AddFolderPanel {
 public:
  explicit AddFolderDialog(QWidget *parent = nullptr);

  std::optional<QList<QUrl>> chooseFolders() override;
  void showWarning(const QString &message, const QString &informativeText) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace vornel::library
