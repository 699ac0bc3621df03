#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vornel::library {

// The dialogs of adding folders to the library: a picker for several folders
// at once and a warning. The views implement it with real dialogs; tests
// script the choice.
class AddFolderPanel {
 public:
  virtual ~AddFolderPanel() = default;
  // The chosen folders in the picker's order; nothing when cancelled. Modal.
  virtual std::optional<QList<QUrl>> chooseFolders() = 0;
  // A modal warning with one OK button.
  virtual void showWarning(const QString &message, const QString &informativeText) = 0;
};

}  // namespace vornel::library
