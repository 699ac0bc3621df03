/*
 * Asks for a name through the shared prompt and for a confirmation through a warning box. The
 * parent is held by a guarded pointer, so one destroyed in the meantime reads as null, and null is
 * then handed on as the dialog's parent window.
 */
#include "develop/views/widget_develop_panel_dialogs.h"

#include "kit/views/name_prompt.h"

#include <QMessageBox>
#include <QPushButton>

namespace vornel::develop {

namespace {

constexpr QSize nameFieldSize{220, 24};

}  // namespace

std::optional<QString> WidgetDevelopPanelDialogs::askName(const QString &message, const QString &informativeText,
                                                          const QString &suggestion, const QString &acceptLabel) {
  return kit::NamePrompt::ask(parent_ ? parent_->window() : nullptr, message, informativeText, suggestion,
                              nameFieldSize, acceptLabel);
}

bool WidgetDevelopPanelDialogs::confirm(const QString &message, const QString &informativeText,
                                        const QString &confirmLabel) {
  QMessageBox box(QMessageBox::Warning, message, message, QMessageBox::NoButton, parent_ ? parent_->window() : nullptr);
  box.setInformativeText(informativeText);
  QPushButton *confirmButton = box.addButton(confirmLabel, QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
  box.setDefaultButton(confirmButton);
  box.exec();
  // Cancel, Escape and closing the box leave a different button, or none, as the clicked one, so
  // only a press of the confirming button gives true.
  return box.clickedButton() == confirmButton;
}

}  // namespace vornel::develop
