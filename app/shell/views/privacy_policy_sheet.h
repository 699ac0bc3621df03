#pragma once

#include <QDialog>

namespace vornel::shell {

// The privacy policy included with the application, as a window-modal
// sheet over the settings window; "Done" (Return) closes it.
class PrivacyPolicySheet : public QDialog {
  Q_OBJECT

 public:
  explicit PrivacyPolicySheet(QWidget *parent = nullptr);
};

}  // namespace vornel::shell
