/*
 * Shows the session's display photo as a base name over an extension. Four session signals lead to
 * one sync, which reads everything anew from the session, so their order and repetition do not
 * matter. The unshortened base name is kept apart from the label's text, so that it can be elided
 * again later.
 */
#include "workspace/views/document_identity_label.h"

#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "session/edit_session.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

namespace vornel::workspace {

using kit::Theme;

DocumentIdentityLabel::DocumentIdentityLabel(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
  setFixedWidth(areaWidth);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  name_ = kit::themedLabel({}, Theme::label(), Theme::textPrimary(), this);
  extension_ = kit::themedLabel({}, Theme::captionMono(), Theme::textSecondary(), this);
  column->addStretch();
  column->addWidget(name_);
  column->addWidget(extension_);
  column->addStretch();
  for (auto signal : {&session::EditSession::photoIdChanged, &session::EditSession::photoNameChanged,
                      &session::EditSession::photoPathChanged, &session::EditSession::pendingPhotoPathChanged})
    connect(&session_, signal, this, &DocumentIdentityLabel::sync);
  sync();
}

void DocumentIdentityLabel::sync() {
  const bool shown = session_.hasDisplayPhotoIdentity();
  // Hidden labels drop out of the accessibility tree; the area keeps its width.
  name_->setVisible(shown);
  extension_->setVisible(shown);
  if (!shown) {
    // An empty base name also keeps resizeEvent() from writing to the hidden label.
    baseName_.clear();
    setToolTip({});
    return;
  }
  const QString displayName = session_.displayPhotoName();
  const QFileInfo info(displayName);
  const QString suffix = info.suffix();
  // The extra 1 is the dot: "beach.cr2" has 9 characters, and 9 - 3 - 1 leaves "beach". Only the
  // last suffix is cut, so "a.tar.gz" gives "a.tar". A name without a suffix stays whole.
  baseName_ = suffix.isEmpty() ? displayName : displayName.left(displayName.size() - suffix.size() - 1);
  extension_->setText(suffix.toUpper());
  // Without a path the tooltip falls back to the full name, which the label may show shortened.
  setToolTip(session_.displayPhotoPath().value_or(displayName));
  name_->setText(name_->fontMetrics().elidedText(baseName_, Qt::ElideMiddle, areaWidth));
}

void DocumentIdentityLabel::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // Elides from baseName_, not from the label's text, which may already have lost its middle.
  if (!baseName_.isEmpty()) name_->setText(name_->fontMetrics().elidedText(baseName_, Qt::ElideMiddle, areaWidth));
}

}  // namespace vornel::workspace
