#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vornel::account {

class AuthClient;

// The sign-in gate: a card with the welcome, the state's status text, the
// provider buttons (or the checking indicator) and "Retry". It reads the
// account client and calls its operations; it keeps no state of its own.
class AccountGateView : public QWidget {
  Q_OBJECT

 public:
  explicit AccountGateView(AuthClient &auth, QWidget *parent = nullptr);

 private:
  void refresh();

  AuthClient &auth_;
  QLabel *status_;
  QWidget *providers_;
  QList<QWidget *> providerButtons_;
  QLabel *notConfigured_;
  QLabel *error_;
  QLabel *note_;
  QProgressBar *checking_;
  QPushButton *retry_;
};

}  // namespace vornel::account
