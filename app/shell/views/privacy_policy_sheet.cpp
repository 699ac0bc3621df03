/*
 * Lays out the privacy policy as a dialog of fixed size: a header with the title and the Done
 * button, a dividing line, and a scrolling column of text. The text comes from a constant table,
 * and the constructor turns each of its entries into a heading and a wrapped body. Everything is
 * built once in the constructor, and the widgets belong to the dialog through their parents.
 */
#include "shell/views/privacy_policy_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vornel::shell {
namespace {

// One heading with the paragraph under it.
struct PolicySection {
  QString title;
  QString body;
};

// Shown in the order written here; a new entry appears in the sheet without any change to the
// layout code.
const PolicySection policySections[] = {
    {QStringLiteral("What stays on this computer"),
     QStringLiteral("Vornel opens, previews, edits and exports your photo files on this computer. Your original "
                    "photos, previews, recipes, edit history, presets, sidecars and exports are not uploaded by the "
                    "editor, and no photo pixels are sent to Vornel's AI service.")},
    {QStringLiteral("Account information"),
     QStringLiteral("When you sign in, Vornel receives the basic account information that your chosen sign-in "
                    "provider supplies, such as your name, email address, provider identity and authentication "
                    "tokens. Authentication runs through that provider and Vornel's Supabase account service. The "
                    "tokens are stored in the system keyring so that you stay signed in.")},
    {QStringLiteral("AI preset generation"),
     QStringLiteral("When you generate a preset, your written instruction and the editable recipe context needed to "
                    "interpret it are sent to Vornel's AI proxy, which forwards the request to its configured AI "
                    "provider, currently Groq. Photo pixels are not included. AI usage is tied to your Vornel "
                    "account to enforce the displayed allowance.")},
    {QStringLiteral("Service data and retention"),
     QStringLiteral("Vornel's account service stores account records and the service data needed for "
                    "authentication and AI allowance accounting. Your local photo library is not used as a cloud "
                    "photo library. Service logs and the AI provider's processing follow the retention and privacy "
                    "terms of those service providers.")},
    {QStringLiteral("Deletion and sign-out"),
     QStringLiteral("You can sign out from Settings → Account and permanently delete your Vornel account from the "
                    "same screen. Deletion removes your account and its associated server-side account and "
                    "AI-usage records. Files on this computer, including your photos and local edits, are not "
                    "deleted by account deletion.")},
    {QStringLiteral("Changes and contact"),
     QStringLiteral("This policy may be updated when Vornel's data practices change; the version and date shown "
                    "identify the copy included with the application. Privacy questions and deletion problems go to "
                    "Vornel support through the contact details published with Vornel.")},
};

// Sizes are relative to the font passed in, so the sheet follows the desktop's font: 10 points
// times 1.35 gives 13.5. The font must have its size in points, as pointSizeF() returns -1 for one
// set in pixels. The font comes by value, so the caller's copy stays as it was.
QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal) {
  font.setPointSizeF(font.pointSizeF() * factor);
  font.setWeight(weight);
  return font;
}

}  // namespace

PrivacyPolicySheet::PrivacyPolicySheet(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("settings.privacyPolicy"));
  setWindowTitle(QStringLiteral("Privacy Policy"));
  // Window modality blocks the parent window and its ancestors only, so it takes a parent to have
  // an effect.
  setWindowModality(Qt::WindowModal);
  setFixedSize(620, 620);
  auto *column = new QVBoxLayout(this);
  // No margins or spacing on the outer column, so the header's background and the divider reach
  // the edges; the header and the text bring their own margins.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *header = new QWidget(this);
  // A plain child widget does not paint its background by itself, so the role set next would not
  // show without this.
  header->setAutoFillBackground(true);
  header->setBackgroundRole(QPalette::AlternateBase);
  auto *headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(24, 18, 24, 18);
  auto *title = new QLabel(QStringLiteral("Privacy Policy"), header);
  title->setFont(scaled(title->font(), 1.35, QFont::DemiBold));
  headerRow->addWidget(title);
  headerRow->addStretch(1);
  auto *done = new QPushButton(QStringLiteral("Done"), header);
  done->setObjectName(QStringLiteral("settings.privacyPolicy.done"));
  // Return presses the default button, wherever the focus is among widgets that do not take the
  // key themselves.
  done->setDefault(true);
  // Accepting hides the dialog but does not delete it; its lifetime stays with the parent or
  // whoever opened it.
  connect(done, &QPushButton::clicked, this, &QDialog::accept);
  headerRow->addWidget(done);
  column->addWidget(header);

  auto *divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);
  column->addWidget(divider);

  auto *scroll = new QScrollArea(this);
  // The content takes the width of the viewport, which is what makes the wrapped bodies break at
  // the sheet's width instead of scrolling sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto *content = new QWidget(scroll);
  auto *text = new QVBoxLayout(content);
  text->setContentsMargins(24, 24, 24, 24);
  text->setSpacing(18);
  auto *date = new QLabel(QStringLiteral("Last updated: July 18, 2026"), content);
  date->setObjectName(QStringLiteral("settings.privacyPolicy.date"));
  date->setFont(scaled(date->font(), 0.85));
  date->setForegroundRole(QPalette::PlaceholderText);
  text->addWidget(date);
  for (const PolicySection &section : policySections) {
    // Made without a parent; addLayout() below gives it one. A block of its own keeps a heading 6
    // pixels from its body while blocks stand 18 apart.
    auto *block = new QVBoxLayout;
    block->setSpacing(6);
    auto *heading = new QLabel(section.title, content);
    heading->setFont(scaled(heading->font(), 1.0, QFont::DemiBold));
    auto *body = new QLabel(section.body, content);
    // Plain text keeps QLabel from guessing at rich text, so the characters appear just as
    // written.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    block->addWidget(heading);
    block->addWidget(body);
    text->addLayout(block);
  }
  // Takes up spare height, so short text stays at the top instead of spreading out.
  text->addStretch(1);
  // Set once the content has its layout, as QScrollArea asks for; the scroll area then owns the
  // content.
  scroll->setWidget(content);
  // The stretch gives the scrolling part all the height that the header and divider leave.
  column->addWidget(scroll, 1);
}

}  // namespace vornel::shell
