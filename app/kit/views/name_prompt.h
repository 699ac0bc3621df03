#pragma once

// The application's one modal question for a name (presets, versions): a
// message, an informative text, one field of a given size holding a
// suggestion (selected and focused, so typing replaces it), and an accepting
// button ("Save" unless told otherwise, the default) and "Cancel".

#include <QDialog>
#include <QSize>
#include <QString>

#include <optional>

class QLineEdit;

namespace vornel::kit {

class NamePrompt : public QDialog {
  Q_OBJECT

 public:
  NamePrompt(const QString &message, const QString &informativeText, const QString &suggestion, QSize fieldSize,
             QWidget *parent = nullptr, const QString &acceptLabel = QStringLiteral("Save"));

  QString name() const;

  // Runs the prompt modally; the typed text, or nothing unless the accepting
  // button was chosen.
  static std::optional<QString> ask(QWidget *parent, const QString &message, const QString &informativeText,
                                    const QString &suggestion, QSize fieldSize,
                                    const QString &acceptLabel = QStringLiteral("Save"));

 private:
  QLineEdit *field_;
};

}  // namespace vornel::kit
