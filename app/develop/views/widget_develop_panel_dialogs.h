#pragma once

// The Develop sidebar's questions as the application's dialogs: the one name
// prompt, and a warning with a confirming button.

#include "develop/develop_panel_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace vornel::develop {

class WidgetDevelopPanelDialogs final : public DevelopPanelDialogs {
 public:
  // Modal over `parent`'s window.
  explicit WidgetDevelopPanelDialogs(QWidget *parent) : parent_(parent) {}

  std::optional<QString> askName(const QString &message, const QString &informativeText, const QString &suggestion,
                                 const QString &acceptLabel) override;
  bool confirm(const QString &message, const QString &informativeText, const QString &confirmLabel) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace vornel::develop
