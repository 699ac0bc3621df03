/*
 * Builds one dark QPalette and installs it application-wide together with the Fusion style. A few
 * named colours feed most roles, and the bevel shades are derived from them, so changing a base
 * colour carries its shades along.
 */
#include "shell/views/dark_palette.h"

#include <QApplication>

namespace vornel::shell {

QPalette darkPalette() {
  const QColor window(0x1C, 0x1C, 0x1E);
  const QColor base(0x14, 0x14, 0x16);
  const QColor button(0x2A, 0x2A, 0x2D);
  const QColor text(0xE8, 0xE6, 0xE3);
  const QColor dimText(0x8A, 0x88, 0x85);
  const QColor accent(0xD9, 0x8C, 0x4A);
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, button);
  palette.setColor(QPalette::ToolTipBase, button);
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, dimText);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::white);
  palette.setColor(QPalette::Highlight, accent);
  palette.setColor(QPalette::HighlightedText, Qt::black);
  palette.setColor(QPalette::Link, accent);
  // lighter(130) multiplies the HSV value by 1.3 and darker(120) divides it by 1.2: the button's
  // value of 45 gives about 58 for Light and 37 for Mid.
  palette.setColor(QPalette::Light, button.lighter(130));
  palette.setColor(QPalette::Midlight, button.lighter(115));
  palette.setColor(QPalette::Mid, button.darker(120));
  palette.setColor(QPalette::Dark, base.darker(120));
  palette.setColor(QPalette::Shadow, Qt::black);
  // setColor without a group writes all groups, so these Disabled overrides must come after the
  // calls above.
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, dimText);
  }
  return palette;
}

void applyDarkLook() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(darkPalette());
}

}  // namespace vornel::shell
