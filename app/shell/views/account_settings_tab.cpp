/*
 * Lays out the account page and keeps its labels in step with the auth client and the stored
 * defaults. Signals from those two lead to showAccount and showAllowance, which read the current
 * values afresh instead of taking them from the signal. Deletion runs from confirmDelete through
 * its message box to performDelete, whose answer comes back in a callback. The deleting_ flag ties
 * these steps together and keeps a second deletion from starting while one is running.
 */
#include "shell/views/account_settings_tab.h"

#include "account/auth_client.h"
#include "basics/app_defaults.h"
#include "basics/settings_texts.h"
#include "shell/views/privacy_policy_sheet.h"
#include "shell/views/settings_form.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace vornel::shell {
namespace {

// What a title bar takes besides its title: the window's icon and buttons.
constexpr int deleteBoxFrameButtons = 120;

}  // namespace

AccountSettingsTab::AccountSettingsTab(account::AuthClient &auth, AppDefaults &defaults, QWidget *parent)
    : QWidget(parent), auth_(auth), defaults_(defaults) {
  setObjectName(QStringLiteral("settings.account"));
  SettingsForm form(this);

  accountSection_ = form.section(QStringLiteral("Account"));
  email_ = new QLabel;
  email_->setObjectName(QStringLiteral("settings.account.email"));
  // A label left to itself guesses whether its text is rich text; this shows the address exactly
  // as it is.
  email_->setTextFormat(Qt::PlainText);
  accountSection_->addRow(QStringLiteral("Signed in as"), email_);
  provider_ = new QLabel;
  provider_->setObjectName(QStringLiteral("settings.account.provider"));
  accountSection_->addRow(QStringLiteral("Provider"), provider_);
  connect(&auth_, &account::AuthClient::sessionChanged, this, &AccountSettingsTab::showAccount);
  // The signal reports later changes, so the first fill is done by hand. It has to follow the
  // creation of both labels and their rows, which showAccount writes to.
  showAccount();

  QFormLayout *ai = form.section(QStringLiteral("AI"));
  allowance_ = new QLabel;
  allowance_->setObjectName(QStringLiteral("settings.account.allowance"));
  ai->addRow(QStringLiteral("Free generations"), allowance_);
  SettingsForm::caption(ai, QStringLiteral("AI preset generation draws on a free monthly allowance."));
  // Three keys feed one sentence, so a change to one of them rebuilds it whole; changes to other
  // keys are ignored.
  connect(&defaults_, &AppDefaults::changed, this, [this](const QString &key) {
    if (key == AppStorageKeys::aiRemaining || key == AppStorageKeys::aiLimit || key == AppStorageKeys::aiNotSetUp)
      showAllowance();
  });
  showAllowance();

  QFormLayout *privacy = form.section(QStringLiteral("Privacy"));
  auto *policy = new QPushButton(QStringLiteral("Privacy Policy"));
  policy->setObjectName(QStringLiteral("settings.account.privacyPolicy"));
  connect(policy, &QPushButton::clicked, this, &AccountSettingsTab::showPrivacyPolicy);
  privacy->addRow(policy);
  SettingsForm::caption(privacy,
                        QStringLiteral("How Vornel handles account information, AI prompts, and local photo files."));

  QFormLayout *signOutSection = form.section();
  auto *signOut = new QPushButton(QStringLiteral("Sign Out"));
  signOut->setObjectName(QStringLiteral("settings.account.signOut"));
  // Goes straight to the client without asking first. The labels above change when sessionChanged
  // arrives, not on the click.
  connect(signOut, &QPushButton::clicked, &auth_, &account::AuthClient::signOut);
  signOutSection->addRow(signOut);

  deleteSection_ = form.section();
  delete_ = new QPushButton(QStringLiteral("Delete Account…"));
  delete_->setObjectName(QStringLiteral("settings.account.delete"));
  connect(delete_, &QPushButton::clicked, this, &AccountSettingsTab::confirmDelete);
  deleteSection_->addRow(delete_);
  deleteError_ = new QLabel;
  deleteError_->setObjectName(QStringLiteral("settings.account.deleteError"));
  deleteError_->setTextFormat(Qt::PlainText);
  deleteError_->setWordWrap(true);
  // Changes a copy of the label's palette, in the role a label draws its text with.
  QPalette red = deleteError_->palette();
  red.setColor(QPalette::WindowText, QColor(0xE5, 0x48, 0x4D));
  deleteError_->setPalette(red);
  deleteSection_->addRow(deleteError_);
  // The row has to be in the form before it can be hidden. It stays hidden until performDelete has
  // a failure to show.
  deleteSection_->setRowVisible(deleteError_, false);
  SettingsForm::caption(deleteSection_, QStringLiteral("Permanently deletes your Vornel account and this month's AI "
                                                       "usage. This can't be undone."));
}

void AccountSettingsTab::showAccount() {
  // Without an address the row reads "Signed in as your account".
  email_->setText(auth_.userEmail().value_or(QStringLiteral("your account")));
  const std::optional<QString> provider = auth_.providerDisplayName();
  provider_->setText(provider.value_or(QString()));
  // Hides the whole row, its "Provider" caption included, when there is no name to show.
  accountSection_->setRowVisible(provider_, provider.has_value());
}

void AccountSettingsTab::showAllowance() {
  allowance_->setText(allowanceText(defaults_.integer(AppStorageKeys::aiRemaining),
                                    defaults_.integer(AppStorageKeys::aiLimit),
                                    defaults_.truth(AppStorageKeys::aiNotSetUp)));
}

void AccountSettingsTab::confirmDelete() {
  // No question is asked while a deletion is running, whether it was started here or by a direct
  // call to performDelete.
  if (deleting_) return;
  // The title is shown in the box as well as on its frame: it is the question.
  const QString title = QStringLiteral("Delete your account?");
  auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
  box->setObjectName(QStringLiteral("settings.account.deleteConfirmation"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setInformativeText(
      QStringLiteral("This permanently deletes your Vornel account and AI usage history. This "
                     "can't be undone."));
  QPushButton *confirm = box->addButton(QStringLiteral("Delete Account"), QMessageBox::DestructiveRole);
  QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  // Cancel answers both Return and Escape, so deleting takes a deliberate choice of the other
  // button.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  // A window manager elides a title its frame cannot hold ("Delete y…
  // account?"): the box is made wide enough for the question on its title
  // bar as well as for the frame's own buttons beside it.
  if (auto *grid = qobject_cast<QGridLayout *>(box->layout())) {
    // The width is measured in the box's own font: a title 150 wide gives 2 * 150 + 120 = 420.
    const int titleRoom = 2 * box->fontMetrics().horizontalAdvance(title) + deleteBoxFrameButtons;
    // An empty item of no height in a new row below the rest, spanning all columns, so it widens
    // the grid without adding content. The layout takes ownership of it.
    grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  connect(confirm, &QPushButton::clicked, this, &AccountSettingsTab::performDelete);
  box->open();
}

void AccountSettingsTab::performDelete() {
  // Checked again because this method is public and a deletion may have started while the
  // confirmation was open.
  if (deleting_) return;
  // Set before the request goes out, so the order also holds if the callback runs before
  // deleteAccount returns. The message of an earlier failure is cleared at the same point.
  setDeleting(true);
  deleteError_->clear();
  deleteSection_->setRowVisible(deleteError_, false);
  // The tab may be destroyed before the answer comes. The guarded pointer then turns null and the
  // callback leaves without touching the tab's members.
  const QPointer<AccountSettingsTab> alive(this);
  auth_.deleteAccount([alive](std::optional<account::AuthError> failure) {
    if (!alive) return;
    // An empty value means the deletion succeeded, and then no message is shown.
    if (failure) {
      alive->deleteError_->setText(failure->description());
      alive->deleteSection_->setRowVisible(alive->deleteError_, true);
    }
    // Runs after success and failure alike, so the button can be used again and a failed deletion
    // can be retried.
    alive->setDeleting(false);
  });
}

void AccountSettingsTab::setDeleting(bool deleting) {
  // The flag and the button change together here, which keeps isDeleting in agreement with what
  // the user can click.
  deleting_ = deleting;
  delete_->setEnabled(!deleting);
}

void AccountSettingsTab::showPrivacyPolicy() {
  auto *sheet = new PrivacyPolicySheet(this);
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->open();
}

}  // namespace vornel::shell
