#pragma once

// The modal question for a name that saving a preset asks: a message, an
// informative text, one field of a given size holding a suggestion (selected
// and focused, so typing replaces it), and the buttons "Save" (default) and
// "Cancel".

#include <QDialog>
#include <QSize>
#include <QString>

#include <optional>

class QLineEdit;

namespace vornel::exporting {

class NamePrompt : public QDialog {
  Q_OBJECT

 public:
  NamePrompt(const QString &message, const QString &informativeText, const QString &suggestion, QSize fieldSize,
             QWidget *parent = nullptr);

  QString name() const;

  // Runs the prompt modally; the typed text, or nothing unless "Save" was chosen.
  static std::optional<QString> ask(QWidget *parent, const QString &message, const QString &informativeText,
                                    const QString &suggestion, QSize fieldSize);

 private:
  QLineEdit *field_;
};

}  // namespace vornel::exporting
