/*
 * Builds a themed heading label from a widened copy of the theme's strong micro font.
 */
#include "develop/views/subheader_label.h"

#include "kit/views/themed_label.h"
#include "kit/views/theme.h"

#include <QLabel>

namespace vornel::develop {

QLabel *subheaderLabel(const QString &text, QWidget *parent) {
  QFont font = kit::Theme::microStrong();
  // Absolute spacing adds 0.8 pixels after each letter, whatever the font size.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  QLabel *label = kit::themedLabel(text, font, kit::Theme::textTertiary(), parent);
  label->setContentsMargins(0, 2, 0, 0);
  return label;
}

}  // namespace vornel::develop
