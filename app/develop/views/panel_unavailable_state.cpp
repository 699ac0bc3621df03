/*
 * Fills a column once, in the constructor, with labels for a symbol, a title and a message; later
 * access goes through the accessors.
 */
#include "develop/views/panel_unavailable_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "kit/views/themed_label.h"
#include "kit/views/theme.h"

namespace vornel::develop {

using kit::Theme;

PanelUnavailableState::PanelUnavailableState(const QString &title, const QString &message, const QString &systemImage,
                                             QWidget *parent)
    : QWidget(parent), systemImage_(systemImage) {
  // The labels are children of this widget, so Qt deletes them with it and the stored pointers
  // need no cleanup.
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  column->addWidget(kit::symbolLabel(systemImage, Theme::titleLarge(), Theme::textDisabled(), this), 0,
                    Qt::AlignHCenter);
  title_ = kit::themedLabel(title, Theme::labelStrong(), Theme::textSecondary(), this, Qt::AlignCenter);
  column->addWidget(title_);
  message_ = kit::themedLabel(message, Theme::footnote(), Theme::textTertiary(), this, Qt::AlignCenter);
  message_->setWordWrap(true);
  column->addWidget(message_);
}

}  // namespace vornel::develop
