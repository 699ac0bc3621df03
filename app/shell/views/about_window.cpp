/*
 * Builds the About window and the sheet of third-party notices that opens from it. The constructor
 * stacks icon, names, version lines and links in one column, using small helpers that pair a
 * themed label with an object name. A click on the acknowledgements link leads to showNotices,
 * which makes a new sheet and fills it with what noticesText returns. No state is kept between
 * clicks, so the notices are read again for each sheet.
 */
#include "shell/views/about_window.h"

#include "kit/views/buttons.h"
#include "kit/views/divider.h"
#include "kit/views/sheet_buttons.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "basics/gui/shell_resources.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace vornel::shell {
namespace {

using kit::Theme;

QLabel *text(const QString &content, const QFont &font, const QColor &colour, QWidget *parent, const QString &name) {
  QLabel *label = kit::themedLabel(content, font, colour, parent);
  label->setObjectName(name);
  return label;
}

QLabel *centred(const QString &content, const QFont &font, const QColor &colour, QWidget *parent, const QString &name) {
  QLabel *label = text(content, font, colour, parent, name);
  label->setAlignment(Qt::AlignHCenter);
  return label;
}

// Both windows stand on the surface colour, whatever the palette around them.
void paintSurface(QWidget &widget) {
  // Works on a copy of the widget's palette, so the other colour roles stay as they were. The fill
  // flag is needed too: a plain child widget does not paint its own background without it.
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, Theme::surface());
  palette.setColor(QPalette::Base, Theme::surface());
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
}

}  // namespace

QString aboutVersionLine(const QString &version, const QString &build) {
  const QString missing = QStringLiteral("—");
  // Both values go in with one arg call, so a "%2" inside the version text would not be replaced
  // by the build. Version "1.4.0" with an empty build gives "Version 1.4.0 (—)".
  return QStringLiteral("Version %1 (%2)")
      .arg(version.isEmpty() ? missing : version, build.isEmpty() ? missing : build);
}

QString noticesText(const QString &path) {
  // Comes before the open because the path may be a Qt resource path, as the one from showNotices
  // is, and such a path opens only once its resources are registered.
  initShellResources();
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    // Stateless treats the bytes as the whole text, so a character cut off at the end counts as an
    // error instead of waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Naming QString as the type makes the decoding happen here. With auto the decoder would hand
    // back a lazy object, and hasError would be asked before anything was decoded.
    const QString text = utf8(file.readAll());
    if (!utf8.hasError()) return text;
  }
  // Reached when the file does not open and also when its bytes are not valid UTF-8; an empty file
  // returns empty text instead.
  return QStringLiteral(
      "Third-party notices could not be loaded. See THIRD_PARTY_NOTICES.md in the Vornel source repository.");
}

AboutWindow::AboutWindow(std::function<void()> onCheckForUpdates, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("about"));
  paintSurface(*this);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(18);
  // The window takes its size from the layout and cannot be resized by the user, so it grows or
  // shrinks with the rows added below.
  column->setSizeConstraint(QLayout::SetFixedSize);

  auto *icon = new kit::AppIconView(96, this);
  icon->setObjectName(QStringLiteral("about.icon"));
  column->addWidget(icon, 0, Qt::AlignHCenter);

  auto *names = new QVBoxLayout;
  names->setSpacing(6);
  names->addWidget(
      centred(QStringLiteral("Vornel"), Theme::fraunces(28), Theme::textPrimary(), this, QStringLiteral("about.name")));
  names->addWidget(centred(QStringLiteral("Your photo editing studio."), Theme::fraunces(13, 380),
                           Theme::textTertiary(), this, QStringLiteral("about.tagline")));
  column->addLayout(names);

  auto *lines = new QVBoxLayout;
  lines->setSpacing(3);
  lines->addWidget(centred(aboutVersionLine(QCoreApplication::applicationVersion(), QStringLiteral(VORNEL_BUILD_ID)),
                           Theme::captionMono(), Theme::textSecondary(), this, QStringLiteral("about.version")));
  lines->addWidget(centred(QStringLiteral("Automatic updates via the Vornel update feed"), Theme::footnote(),
                           Theme::textTertiary(), this, QStringLiteral("about.credit")));
  column->addLayout(lines);

  // An empty function would throw when called, so the button exists only when there is something
  // to run.
  if (onCheckForUpdates) {
    QPushButton *check = kit::plainButton(QStringLiteral("Check for Updates…"), this);
    check->setObjectName(QStringLiteral("about.checkForUpdates"));
    connect(check, &QPushButton::clicked, this, [onCheckForUpdates] { onCheckForUpdates(); });
    column->addWidget(check, 0, Qt::AlignHCenter);
  }
  auto *acknowledgements =
      new kit::TextLinkButton(QStringLiteral("Acknowledgements"), Theme::footnote(), Theme::accent(), this);
  acknowledgements->setObjectName(QStringLiteral("about.acknowledgements"));
  connect(acknowledgements, &QAbstractButton::clicked, this, &AboutWindow::showNotices);
  column->addWidget(acknowledgements, 0, Qt::AlignHCenter);

  QLabel *footnote = centred(QStringLiteral("Made for photographers who develop their own pictures."),
                             Theme::footnote(), Theme::textDisabled(), this, QStringLiteral("about.footnote"));
  // The stack is 300 wide inside its padding; the footnote keeps to one line.
  footnote->setFixedWidth(300);
  column->addWidget(footnote);
}

void AboutWindow::showNotices() {
  auto *sheet = new QDialog(this);
  sheet->setObjectName(QStringLiteral("about.notices"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  // Blocks the About window under the sheet, while open at the end of this method returns at once.
  // The sheet therefore lives on the heap and deletes itself when Done or the window manager
  // closes it.
  sheet->setWindowModality(Qt::WindowModal);
  sheet->setWindowTitle(QStringLiteral("Acknowledgements"));
  sheet->setFixedSize(620, 520);
  paintSurface(*sheet);
  auto *column = new QVBoxLayout(sheet);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *header = new QHBoxLayout;
  header->setContentsMargins(16, 16, 16, 16);
  header->addWidget(text(QStringLiteral("Acknowledgements"), Theme::fraunces(17), Theme::textPrimary(), sheet,
                         QStringLiteral("about.notices.title")));
  header->addStretch(1);
  QPushButton *done = kit::primaryButton(QStringLiteral("Done"), sheet);
  done->setObjectName(QStringLiteral("about.notices.done"));
  done->setDefault(true);
  connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
  header->addWidget(done);
  column->addLayout(header);
  column->addWidget(new kit::Divider(0, sheet));

  // Plain text: the notices are read as written, markup and all.
  auto *text = new QPlainTextEdit(noticesText(QStringLiteral(":/vornel/THIRD_PARTY_NOTICES.md")), sheet);
  // From its declaration on, text means this edit and hides the helper function of that name, so
  // labels made with the helper have to come earlier in this method.
  text->setObjectName(QStringLiteral("about.notices.text"));
  text->setReadOnly(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text->setFrameShape(QFrame::NoFrame);
  text->setFont(Theme::captionMono());
  text->document()->setDocumentMargin(16);
  QPalette shades = text->palette();
  shades.setColor(QPalette::Base, Theme::surface());
  shades.setColor(QPalette::Text, Theme::textSecondary());
  text->setPalette(shades);
  // A bar that is always there keeps the width for the text constant, so lines do not wrap anew
  // when it would appear.
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The stretch gives the text all the height that the header and divider leave of the fixed 520.
  column->addWidget(text, 1);
  sheet->open();
}

}  // namespace vornel::shell
