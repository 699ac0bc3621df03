#include "develop/views/lazy_body.h"

#include <QEvent>
#include <QVBoxLayout>

namespace vornel::develop {

LazyBody::LazyBody(std::function<QWidget *()> make, QMargins margins, QWidget *parent)
    : QWidget(parent), make_(std::move(make)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(margins);
  column->setSpacing(6);
  QWidget::setVisible(false);
}

void LazyBody::setOpen(bool open) {
  if (open_ == open) return;
  open_ = open;
  if (open) {
    content_ = make_ ? make_() : nullptr;
    if (content_) {
      layout()->addWidget(content_);
      // Now, not on a later turn: the body may already be on screen, and its
      // height is measured at once when it folds open.
      content_->show();
    }
  } else if (content_) {
    // Later: the close may come from inside one of its controls.
    content_->hide();
    layout()->removeWidget(content_);
    content_->deleteLater();
    content_ = nullptr;
  }
  if (isHidden() == open) QWidget::setVisible(open);
}

bool LazyBody::event(QEvent *event) {
  if (event->type() == QEvent::ShowToParent) setOpen(true);
  if (event->type() == QEvent::HideToParent) setOpen(false);
  return QWidget::event(event);
}

}  // namespace vornel::develop
