/*
 * Creates styled push buttons whose colours and corner radius are read from the theme once, when
 * the style sheet text is put together, so a button keeps those values afterwards.
 */
#include "kit/views/sheet_buttons.h"

#include "kit/views/theme.h"

namespace vornel::kit {

namespace {

QPushButton *button(const QString &text, QWidget *parent) {
  auto *pushButton = new QPushButton(text, parent);
  // Inside a dialog a push button is auto-default unless told otherwise, and Return would then
  // click it when it has focus.
  pushButton->setAutoDefault(false);
  pushButton->setCursor(Qt::PointingHandCursor);
  pushButton->setFont(Theme::body());
  return pushButton;
}

}  // namespace

QPushButton *primaryButton(const QString &text, QWidget *parent) {
  QPushButton *pushButton = button(text, parent);
  // Each arg call fills the lowest numbered markers still left, so the order of the calls must
  // follow the numbers. Here the radius takes %2 between two groups of colours.
  pushButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                           "border-radius: %2px; padding: 5px 14px; }"
                                           "QPushButton:hover { background: %3; }"
                                           "QPushButton:pressed { background: %4; }"
                                           "QPushButton:disabled { background: %5; color: %6; }")
                                .arg(Theme::accent().name())
                                .arg(Theme::radius)
                                .arg(Theme::accentHi().name(), Theme::accentDeep().name(),
                                     Theme::surfaceActive().name(), Theme::textDisabled().name()));
  return pushButton;
}

QPushButton *plainButton(const QString &text, QWidget *parent) {
  QPushButton *pushButton = button(text, parent);
  // The 4px padding and 1px border add up to the 5px vertical padding of primaryButton. The border
  // colour is written as rgba because name() gives a colour without its alpha.
  pushButton->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: %4px; padding: 4px 12px; }"
                     "QPushButton:hover { background: %5; }")
          .arg(Theme::surfaceRaised().name(), Theme::textPrimary().name(), QStringLiteral("rgba(237, 237, 237, 30)"))
          .arg(Theme::radius)
          .arg(Theme::surfaceActive().name()));
  return pushButton;
}

}  // namespace vornel::kit
