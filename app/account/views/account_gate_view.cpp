/*
 * Shows the sign-in gate: a centred card with a status text, the provider buttons, a progress bar
 * and a Retry button. The constructor builds every widget once, and refresh() then only changes
 * texts and visibility from the client's present state. Clicks go to the client, whose change
 * signals lead back to refresh(), so the view keeps no sign-in state of its own.
 */
#include "account/views/account_gate_view.h"

#include "account/auth_client.h"
#include "kit/views/buttons.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::account {
namespace {

const QString signInSentence = QStringLiteral(
    "Sign in to start editing. Your Vornel account powers AI that tunes the full develop recipe from a sentence "
    "— free during early access; paid plans come later.");

// Texts that can come from outside are never read as markup.
QLabel *plainLabel(QWidget *parent, const QString &objectName, const QFont &font, const QColor &colour) {
  QLabel *label = kit::themedLabel({}, font, colour, parent, Qt::AlignHCenter);
  label->setObjectName(objectName);
  label->setWordWrap(true);
  return label;
}

// The card behind the gate's content: the surface colour in a rounded
// rectangle with a hairline edge.
class GateCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // The corners outside the rounded shape stay unpainted and show the gate's background. The edge
  // is drawn after the fill, which would otherwise cover it.
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, kit::Theme::panelRadius, kit::Theme::panelRadius);
    painter.fillPath(shape, kit::Theme::surface());
    kit::strokeInsideBorder(painter, bounds, kit::Theme::panelRadius,
                            kit::withOpacity(Qt::white, kit::Theme::hairlineOpacity));
  }
};

}  // namespace

AccountGateView::AccountGateView(AuthClient &auth, QWidget *parent) : QWidget(parent), auth_(auth) {
  setObjectName(QStringLiteral("account.gate"));
  // The card is 364 pixels wide, so the smallest width leaves 56 pixels for its two sides
  // together.
  setMinimumSize(420, 420);
  // The background is filled from the palette's Window colour, which is why that role is the one
  // replaced below.
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, kit::Theme::windowBg());
  setPalette(background);

  auto *outer = new QVBoxLayout(this);
  outer->addStretch(1);
  auto *card = new GateCard(this);
  card->setObjectName(QStringLiteral("account.gate.card"));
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
  // The side margins take 64 of the card's 364 pixels and leave 300 for the texts and buttons.
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(18);

  column->addWidget(new kit::AppIconView(72, card), 0, Qt::AlignHCenter);
  auto *title =
      plainLabel(card, QStringLiteral("account.gate.title"), kit::Theme::fraunces(22), kit::Theme::textPrimary());
  title->setText(QStringLiteral("Welcome to Vornel"));
  status_ = plainLabel(card, QStringLiteral("account.gate.status"), kit::Theme::body(), kit::Theme::textSecondary());
  // Title and status get a layout of their own so that they stand 7 pixels apart, not the column's
  // 18.
  auto *heading = new QVBoxLayout;
  heading->setSpacing(7);
  heading->addWidget(title);
  heading->addWidget(status_);
  column->addLayout(heading);

  // The buttons, the error and the notes share one parent, so refresh() can hide them all with a
  // single call while the account is checked.
  providers_ = new QWidget(card);
  auto *providerColumn = new QVBoxLayout(providers_);
  providerColumn->setContentsMargins(0, 0, 0, 0);
  providerColumn->setSpacing(int(kit::Theme::padCompact));
  notConfigured_ = plainLabel(providers_, QStringLiteral("account.gate.notConfigured"), kit::Theme::body(),
                              kit::Theme::textTertiary());
  notConfigured_->setContentsMargins(0, 6, 0, 6);
  providerColumn->addWidget(notConfigured_);
  auto *buttonColumn = new QVBoxLayout;
  buttonColumn->setSpacing(int(kit::Theme::padInner));
  for (const AuthProvider provider : allAuthProviders) {
    auto *button = new kit::ProviderButton(QStringLiteral("Continue with ") + authProviderDisplayName(provider),
                                           authProviderSystemImage(provider), providers_);
    button->setObjectName(QStringLiteral("account.gate.provider.") + authProviderRawValue(provider));
    button->setFocusPolicy(Qt::StrongFocus);
    // The provider is captured by value because the loop variable is gone by the time of a click.
    // Naming `this` as the context ends the connection with the view.
    connect(button, &QAbstractButton::clicked, this, [this, provider] { auth_.signIn(provider); });
    buttonColumn->addWidget(button);
    // Kept so that refresh() can show or hide the buttons together.
    providerButtons_.append(button);
  }
  providerColumn->addLayout(buttonColumn);
  error_ = plainLabel(providers_, QStringLiteral("account.gate.error"), kit::Theme::caption(), kit::Theme::danger());
  providerColumn->addWidget(error_);
  note_ =
      plainLabel(providers_, QStringLiteral("account.gate.note"), kit::Theme::footnote(), kit::Theme::textTertiary());
  note_->setText(QStringLiteral("A browser window opens to finish signing in."));
  providerColumn->addWidget(note_);
  column->addWidget(providers_);

  checking_ = new QProgressBar(card);
  checking_->setObjectName(QStringLiteral("account.gate.checking"));
  // An empty range makes the bar a busy indicator, as the check has no measurable progress.
  checking_->setRange(0, 0);
  checking_->setTextVisible(false);
  checking_->setMaximumHeight(6);
  // The bar shows no text, so this name is what a screen reader has to announce.
  checking_->setAccessibleName(QStringLiteral("Checking your account…"));
  column->addWidget(checking_);

  retry_ = new QPushButton(QStringLiteral("Retry"), card);
  retry_->setObjectName(QStringLiteral("account.gate.retry"));
  retry_->setFlat(true);
  retry_->setFont(kit::Theme::footnote());
  QPalette retryText = retry_->palette();
  retryText.setColor(QPalette::ButtonText, kit::Theme::textSecondary());
  retry_->setPalette(retryText);
  kit::hoverHighlight(retry_);
  // Retry runs the same verification as the launch does.
  connect(retry_, &QPushButton::clicked, this, [this] { auth_.verifyAppAccessAtLaunch(); });
  column->addWidget(retry_, 0, Qt::AlignHCenter);

  connect(&auth_, &AuthClient::accessStateChanged, this, &AccountGateView::refresh);
  connect(&auth_, &AuthClient::lastErrorChanged, this, &AccountGateView::refresh);
  // The signals report later changes only; this call sets the first state, before which every
  // widget would be visible and the status empty.
  refresh();
}

// Reads the whole state afresh instead of taking it from a signal, so it may run at any time, in
// any order and repeatedly. While checking, the progress bar replaces the providers and Retry;
// otherwise these two return and the bar goes.
void AccountGateView::refresh() {
  const AccountAccessState &state = auth_.accessState();
  const bool checking = state.kind == AccountAccessState::Kind::Checking;
  // Outside a check the state's own message comes first, and the sign-in sentence stands in when
  // there is none.
  status_->setText(checking ? QStringLiteral("Checking your Vornel account…") : state.message.value_or(signInSentence));
  providers_->setVisible(!checking);
  checking_->setVisible(checking);
  retry_->setVisible(!checking);

  // These settings act inside `providers_`, so during a check they are stored but nothing of them
  // shows until the parent is visible again.
  const bool configured = auth_.isConfigured();
  notConfigured_->setVisible(!configured);
  notConfigured_->setText(AuthClient::notConfiguredReason());
  for (QWidget *button : providerButtons_) button->setVisible(configured);
  // Without a configuration the reason for that takes the place of buttons, note and error, even
  // if the client still holds an error.
  error_->setVisible(configured && auth_.lastError().has_value());
  error_->setText(auth_.lastError().value_or(QString()));
  note_->setVisible(configured);
}

}  // namespace vornel::account
