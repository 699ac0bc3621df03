/*
 * Sets up a wrapping label whose plain-text format keeps Qt from guessing at markup, so a "<" in
 * the text appears literally.
 */
#include "develop/views/inspector_hint.h"

#include "kit/views/theme.h"

namespace vornel::develop {

InspectorHint::InspectorHint(const QString &text, QWidget *parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(kit::Theme::body());
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, kit::Theme::textTertiary());
  setPalette(colours);
}

}  // namespace vornel::develop
