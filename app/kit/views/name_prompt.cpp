/*
 * Builds a small modal dialog around one text field and turns its outcome into an optional string.
 * ask() keeps the dialog on the stack, blocks in exec() and reads the field only after an accept.
 */
#include "kit/views/name_prompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::kit {

NamePrompt::NamePrompt(const QString &message, const QString &informativeText, const QString &suggestion,
                       QSize fieldSize, QWidget *parent, const QString &acceptLabel)
    : QDialog(parent), field_(new QLineEdit(suggestion, this)) {
  setObjectName(QStringLiteral("namePrompt"));
  setWindowTitle(message);
  setModal(true);

  auto *title = new QLabel(message, this);
  QFont titleFont = title->font();
  titleFont.setBold(true);
  title->setFont(titleFont);
  auto *informative = new QLabel(informativeText, this);
  informative->setWordWrap(true);
  field_->setObjectName(QStringLiteral("namePromptField"));
  field_->setFixedSize(fieldSize);

  auto *buttons = new QDialogButtonBox(this);
  QPushButton *save = buttons->addButton(acceptLabel, QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  // As the default button it also answers Return pressed in the field.
  save->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(informative);
  layout->addWidget(field_);
  layout->addWidget(buttons);
  // The dialog takes its size from the layout's hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  field_->selectAll();
  field_->setFocus();
}

QString NamePrompt::name() const { return field_->text(); }

std::optional<QString> NamePrompt::ask(QWidget *parent, const QString &message, const QString &informativeText,
                                       const QString &suggestion, QSize fieldSize, const QString &acceptLabel) {
  NamePrompt prompt(message, informativeText, suggestion, fieldSize, parent, acceptLabel);
  // Cancel, Escape and closing the window end here alike. An accepted empty field still answers an
  // empty string, so a caller has to check for that separately.
  if (prompt.exec() != QDialog::Accepted) return std::nullopt;
  return prompt.name();
}

}  // namespace vornel::kit
