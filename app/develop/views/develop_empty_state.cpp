/*
 * Builds a centred column of symbol, title, description and button. All the work happens in the
 * constructor, which styles the widgets once from the theme and ties the button's click to the
 * callback it was given. Deciding when the widget is visible is left to its owner.
 */
#include "develop/views/develop_empty_state.h"

#include "kit/views/themed_label.h"
#include "kit/views/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::develop {

using kit::Theme;

DevelopEmptyState::DevelopEmptyState(std::function<void()> openPhoto, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("develop.emptyState"));
  setAttribute(Qt::WA_NoSystemBackground);
  auto *column = new QVBoxLayout(this);
  column->setSpacing(8);
  // This stretch and the equal one at the end share the spare height, which keeps the group
  // vertically centred.
  column->addStretch(1);
  column->addWidget(
      kit::symbolLabel(QStringLiteral("photo.badge.plus"), Theme::iconEmptyLg(), Theme::textTertiary(), this), 0,
      Qt::AlignHCenter);
  column->addSpacing(4);
  auto *title = kit::themedLabel(QStringLiteral("Open a photo to begin"), Theme::titleLarge(), Theme::textPrimary(),
                                 this, Qt::AlignCenter);
  title->setObjectName(QStringLiteral("develop.emptyState.title"));
  column->addWidget(title);
  auto *description = kit::themedLabel(QStringLiteral("Drop a photo here or choose Open Photo."), Theme::body(),
                                       Theme::textSecondary(), this, Qt::AlignCenter);
  description->setObjectName(QStringLiteral("develop.emptyState.description"));
  column->addWidget(description);
  column->addSpacing(6);
  button_ = new QPushButton(QStringLiteral("Open Photo"), this);
  button_->setObjectName(QStringLiteral("develop.emptyState.openPhoto"));
  button_->setFont(Theme::bodyStrong());
  button_->setCursor(Qt::PointingHandCursor);
  // The colours and radius are fixed in the sheet at this point. Chained arg() calls fill the
  // lowest marker left, so the accent takes %1, the radius %2, and the last call fills %3 and %4
  // together.
  button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                        "border-radius: %2px; padding: 5px 14px; }"
                                        "QPushButton:hover { background: %3; }"
                                        "QPushButton:pressed { background: %4; }")
                             .arg(Theme::accent().name())
                             .arg(Theme::radius)
                             .arg(Theme::accentHi().name(), Theme::accentDeep().name()));
  // The connection owns the callback from here on; an empty one makes the click do nothing.
  connect(button_, &QPushButton::clicked, this, [openPhoto = std::move(openPhoto)] {
    if (openPhoto) openPhoto();
  });
  column->addWidget(button_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

}  // namespace vornel::develop
