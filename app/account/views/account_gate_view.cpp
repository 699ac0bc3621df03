#include "account/views/account_gate_view.h"

#include "account/auth_client.h"
#include "shell/gui/display_typeface.h"
#include "shell/gui/symbol_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::account {
namespace {

const QString signInSentence = QStringLiteral(
    "Sign in to start editing. Your Vornel account powers AI that tunes the full develop recipe from a sentence "
    "— free during early access; paid plans come later.");

// Texts that can come from outside are never read as markup.
QLabel *plainLabel(QWidget *parent, const QString &objectName) {
  auto *label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

}  // namespace

AccountGateView::AccountGateView(AuthClient &auth, QWidget *parent) : QWidget(parent), auth_(auth) {
  setObjectName(QStringLiteral("account.gate"));
  setMinimumSize(420, 420);
  setAutoFillBackground(true);

  auto *outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto *card = new QFrame(this);
  card->setObjectName(QStringLiteral("account.gate.card"));
  card->setFrameShape(QFrame::StyledPanel);
  // A fixed width lets the wrapped texts take the height they need.
  card->setFixedWidth(300 + 2 * 32);
  // Stretches rather than an alignment centre the card: an aligned item gets
  // only its size hint, which ignores the height its wrapped texts need.
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(card);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);

  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(18);

  auto *title = plainLabel(card, QStringLiteral("account.gate.title"));
  title->setText(QStringLiteral("Welcome to Vornel"));
  QFont titleFont(shell::displayTypefaceFamily);
  titleFont.setPointSizeF(22);
  title->setFont(titleFont);
  status_ = plainLabel(card, QStringLiteral("account.gate.status"));
  auto *heading = new QVBoxLayout;
  heading->setSpacing(7);
  heading->addWidget(title);
  heading->addWidget(status_);
  column->addLayout(heading);

  providers_ = new QWidget(card);
  auto *providerColumn = new QVBoxLayout(providers_);
  providerColumn->setContentsMargins(0, 0, 0, 0);
  notConfigured_ = plainLabel(providers_, QStringLiteral("account.gate.notConfigured"));
  notConfigured_->setText(QStringLiteral("Sign-in isn't configured in this build."));
  providerColumn->addWidget(notConfigured_);
  for (const AuthProvider provider : allAuthProviders) {
    auto *button = new QPushButton(shell::symbolIcon(authProviderSystemImage(provider)),
                                   QStringLiteral("Continue with ") + authProviderDisplayName(provider), providers_);
    button->setObjectName(QStringLiteral("account.gate.provider.") + authProviderRawValue(provider));
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 12px;"));
    connect(button, &QPushButton::clicked, this, [this, provider] { auth_.signIn(provider); });
    providerColumn->addWidget(button);
  }
  error_ = plainLabel(providers_, QStringLiteral("account.gate.error"));
  error_->setStyleSheet(QStringLiteral("color: #E5484D;"));
  providerColumn->addWidget(error_);
  note_ = plainLabel(providers_, QStringLiteral("account.gate.note"));
  note_->setText(QStringLiteral("A browser window opens to finish signing in."));
  providerColumn->addWidget(note_);
  column->addWidget(providers_);

  checking_ = new QProgressBar(card);
  checking_->setObjectName(QStringLiteral("account.gate.checking"));
  checking_->setRange(0, 0);
  checking_->setTextVisible(false);
  checking_->setMaximumHeight(6);
  checking_->setAccessibleName(QStringLiteral("Checking your account…"));
  column->addWidget(checking_);

  retry_ = new QPushButton(QStringLiteral("Retry"), card);
  retry_->setObjectName(QStringLiteral("account.gate.retry"));
  retry_->setFlat(true);
  connect(retry_, &QPushButton::clicked, this, [this] { auth_.verifyAppAccessAtLaunch(); });
  column->addWidget(retry_, 0, Qt::AlignHCenter);

  connect(&auth_, &AuthClient::accessStateChanged, this, &AccountGateView::refresh);
  connect(&auth_, &AuthClient::lastErrorChanged, this, &AccountGateView::refresh);
  refresh();
}

void AccountGateView::refresh() {
  const AccountAccessState &state = auth_.accessState();
  const bool checking = state.kind == AccountAccessState::Kind::Checking;
  status_->setText(checking ? QStringLiteral("Checking your Vornel account…") : state.message.value_or(signInSentence));
  providers_->setVisible(!checking);
  checking_->setVisible(checking);
  retry_->setVisible(!checking);

  const bool configured = auth_.isConfigured();
  notConfigured_->setVisible(!configured);
  for (QPushButton *button : providers_->findChildren<QPushButton *>()) button->setVisible(configured);
  error_->setVisible(configured && auth_.lastError().has_value());
  error_->setText(auth_.lastError().value_or(QString()));
  note_->setVisible(configured);
}

}  // namespace vornel::account
