#include "shell/views/about_window.h"

#include "shell/gui/display_typeface.h"
#include "shell/gui/shell_resources.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace vornel::shell {
namespace {

QLabel *centred(const QString &text, QWidget *parent, const QString &name) {
  auto *label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

QFont displayFont(qreal size) {
  QFont font(displayTypefaceFamily);
  font.setPointSizeF(size);
  return font;
}

}  // namespace

QString aboutVersionLine(const QString &version, const QString &build) {
  const QString missing = QStringLiteral("—");
  return QStringLiteral("Version %1 (%2)")
      .arg(version.isEmpty() ? missing : version, build.isEmpty() ? missing : build);
}

QString noticesText(const QString &path) {
  initShellResources();
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(file.readAll());
    if (!utf8.hasError()) return text;
  }
  return QStringLiteral(
      "Third-party notices could not be loaded. See THIRD_PARTY_NOTICES.md in the Vornel source repository.");
}

AboutWindow::AboutWindow(std::function<void()> onCheckForUpdates, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("about"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);
  setFixedWidth(300 + 2 * 28);

  auto *name = centred(QStringLiteral("Vornel"), this, QStringLiteral("about.name"));
  name->setFont(displayFont(28));
  auto *tagline = centred(QStringLiteral("Your photo editing studio."), this, QStringLiteral("about.tagline"));
  tagline->setFont(displayFont(13));
  auto *names = new QVBoxLayout;
  names->setSpacing(6);
  names->addWidget(name);
  names->addWidget(tagline);
  column->addLayout(names);

  auto *version = centred(aboutVersionLine(QCoreApplication::applicationVersion(), QStringLiteral(VORNEL_BUILD_ID)),
                          this, QStringLiteral("about.version"));
  version->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto *credit = centred(QStringLiteral("Automatic updates via the Vornel update feed"), this,
                         QStringLiteral("about.credit"));
  auto *lines = new QVBoxLayout;
  lines->setSpacing(3);
  lines->addWidget(version);
  lines->addWidget(credit);
  column->addLayout(lines);

  if (onCheckForUpdates) {
    auto *check = new QPushButton(QStringLiteral("Check for Updates…"), this);
    check->setObjectName(QStringLiteral("about.checkForUpdates"));
    connect(check, &QPushButton::clicked, this, [onCheckForUpdates] { onCheckForUpdates(); });
    column->addWidget(check, 0, Qt::AlignHCenter);
  }
  auto *acknowledgements = new QPushButton(QStringLiteral("Acknowledgements"), this);
  acknowledgements->setObjectName(QStringLiteral("about.acknowledgements"));
  acknowledgements->setFlat(true);
  connect(acknowledgements, &QPushButton::clicked, this, &AboutWindow::showNotices);
  column->addWidget(acknowledgements, 0, Qt::AlignHCenter);
  QLabel *footnote = centred(QStringLiteral("Made for photographers who develop their own pictures."), this,
                             QStringLiteral("about.footnote"));
  footnote->setWordWrap(true);
  column->addWidget(footnote);
}

void AboutWindow::showNotices() {
  auto *sheet = new QDialog(this);
  sheet->setObjectName(QStringLiteral("about.notices"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setWindowTitle(QStringLiteral("Acknowledgements"));
  sheet->resize(620, 520);
  auto *column = new QVBoxLayout(sheet);
  // Plain text: the notices are read as written, markup and all.
  auto *text = new QPlainTextEdit(noticesText(QStringLiteral(":/vornel/THIRD_PARTY_NOTICES.md")), sheet);
  text->setObjectName(QStringLiteral("about.notices.text"));
  text->setReadOnly(true);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, sheet);
  QPushButton *done = buttons->button(QDialogButtonBox::Ok);
  done->setText(QStringLiteral("Done"));
  done->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
  column->addWidget(text);
  column->addWidget(buttons);
  sheet->open();
}

}  // namespace vornel::shell
