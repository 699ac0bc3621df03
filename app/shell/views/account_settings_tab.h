#pragma once

#include <QWidget>

class QFormLayout;
class QLabel;
class QPushButton;

namespace vornel::account {
class AuthClient;
}

namespace vornel::shell {

class AppDefaults;

// The Account tab: who is signed in and through which provider, the AI
// allowance the server last reported, the privacy policy, sign-out and
// account deletion behind a confirmation.
class AccountSettingsTab : public QWidget {
  Q_OBJECT

 public:
  AccountSettingsTab(account::AuthClient &auth, AppDefaults &defaults, QWidget *parent = nullptr);

  bool isDeleting() const { return deleting_; }
  // Deletes the account now, without asking; nothing while one is running.
  void performDelete();

 private:
  void showAccount();
  void showAllowance();
  void confirmDelete();
  void showPrivacyPolicy();
  void setDeleting(bool deleting);

  account::AuthClient &auth_;
  AppDefaults &defaults_;
  QFormLayout *accountSection_;
  QLabel *email_;
  QLabel *provider_;
  QLabel *allowance_;
  QPushButton *delete_;
  QFormLayout *deleteSection_;
  QLabel *deleteError_;
  bool deleting_ = false;
};

}  // namespace vornel::shell
