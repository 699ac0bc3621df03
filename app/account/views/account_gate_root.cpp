/*
 * Switches between the sign-in gate and the workspace as the client's access state changes, and
 * passes buffered callback URLs on to the client. URLs are drained on the delegate's signal and
 * again at the first show, which picks up those buffered before this widget connected.
 */
#include "account/views/account_gate_root.h"

#include "account/auth_client.h"
#include "account/views/account_gate_view.h"
#include "basics/app_delegate.h"

#include <QShowEvent>

namespace vornel::account {

AccountGateRoot::AccountGateRoot(AuthClient &auth, shell::AppDelegate &delegate, QWidget *workspace, QWidget *parent)
    : QStackedWidget(parent),
      auth_(auth),
      delegate_(delegate),
      gate_(new AccountGateView(auth, this)),
      workspace_(workspace) {
  setObjectName(QStringLiteral("account.gateRoot"));
  addWidget(gate_);
  // The stack becomes the workspace's parent and so owns it from here on.
  addWidget(workspace_);
  connect(&auth_, &AuthClient::accessStateChanged, this, &AccountGateRoot::showCurrent);
  connect(&delegate_, &shell::AppDelegate::authCallback, this, &AccountGateRoot::drainCallbacks);
  // Both pages must be in the stack before one can be made current.
  showCurrent();
}

void AccountGateRoot::showCurrent() { setCurrentWidget(auth_.canEnterApp() ? workspace_ : gate_); }

void AccountGateRoot::drainCallbacks() {
  for (const QUrl &url : delegate_.drainBufferedAuthURLs()) auth_.handleCallback(url);
}

void AccountGateRoot::showEvent(QShowEvent *event) {
  QStackedWidget::showEvent(event);
  // A window restored from being minimised is no new launch.
  if (shownOnce_ || event->spontaneous()) return;
  // Set before the calls below, so a further show event during them cannot start a second
  // verification.
  shownOnce_ = true;
  drainCallbacks();
  auth_.verifyAppAccessAtLaunch();
}

}  // namespace vornel::account
