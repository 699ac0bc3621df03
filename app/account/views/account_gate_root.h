#pragma once

#include <QStackedWidget>

namespace vornel::shell {
class AppDelegate;
}

namespace vornel::account {

class AccountGateView;
class AuthClient;

// The main window's content: the sign-in gate until the account lets the
// user in, then the workspace. It hands sign-in callbacks to the client and
// starts the launch verification once, when first shown.
class AccountGateRoot : public QStackedWidget {
  Q_OBJECT

 public:
  AccountGateRoot(AuthClient &auth, shell::AppDelegate &delegate, QWidget *workspace, QWidget *parent = nullptr);

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void drainCallbacks();
  void showCurrent();

  AuthClient &auth_;
  shell::AppDelegate &delegate_;
  AccountGateView *gate_;
  QWidget *workspace_;
  bool shownOnce_ = false;
};

}  // namespace vornel::account
