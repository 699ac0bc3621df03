/*
 * Lays the resize handle and one column side by side, and keeps the panel and the drawer as
 * children of that column with at most one of them shown. Installing content, a change of
 * destination and a change of photo all lead to refresh, which asks shownContent for the widget to
 * show and hides the other. The floating flag changes the painted background, not the layout.
 */
#include "develop/views/inspector_host.h"

#include "develop/views/inspector_resize_handle.h"
#include "kit/views/accessibility_settings.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/motion.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vornel::develop {

InspectorHost::InspectorHost(session::EditSession &session, InspectorResizeHandle *handle, QWidget *parent)
    : QWidget(parent), session_(session), handle_(handle) {
  setObjectName(QStringLiteral("develop.inspector"));
  setAttribute(Qt::WA_NoSystemBackground);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  handle_->setParent(this);
  row->addWidget(handle_);
  column_ = new QWidget(this);
  column_->setObjectName(QStringLiteral("develop.inspector.column"));
  auto *stack = new QVBoxLayout(column_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  row->addWidget(column_, 1);
  connect(&session_.viewport(), &session::ViewportState::destinationChanged, this, &InspectorHost::refresh);
  connect(&session_, &session::EditSession::photoIdChanged, this, &InspectorHost::refresh);
  kit::repaintOnAccessibilityChange(this);
}

// The slot is a QPointer, so content destroyed elsewhere reads as null here. Installing the widget
// already held does nothing; a null one empties the slot.
void InspectorHost::install(QPointer<QWidget> &slot, QWidget *content) {
  if (slot == content) return;
  if (slot) slot->deleteLater();
  slot = content;
  if (content) {
    content->setParent(column_);
    column_->layout()->addWidget(content);
  }
  refresh();
}

void InspectorHost::setPanel(QWidget *panel) { install(panel_, panel); }
void InspectorHost::setPresetsDrawer(QWidget *drawer) { install(drawer_, drawer); }

QWidget *InspectorHost::shownContent() const {
  const bool drawer =
      session_.viewport().destination() == bridge::EditorDestination::Presets && session_.photoId().has_value();
  return drawer ? drawer_.data() : panel_.data();
}

void InspectorHost::refresh() {
  QWidget *shown = shownContent();
  // Must be read before the loop changes visibility. The entrance motion is for content that was
  // hidden in a host already on screen, so a refresh that keeps the same widget does not animate
  // it again.
  const bool swapped = shown && shown->isHidden() && isVisible();
  for (QWidget *content : {panel_.data(), drawer_.data()}) {
    if (content) content->setVisible(content == shown);
  }
  if (swapped) kit::enterWithMotion(shown, {}, kit::Motion::surface());
}

void InspectorHost::setFloating(bool floating) {
  if (floating_ == floating) return;
  floating_ = floating;
  update();
}

void InspectorHost::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (floating_) {
    kit::paintFloatingChrome(painter, QRectF(rect()), kit::Theme::radiusLg);
  } else {
    kit::paintDockedInspectorChrome(painter, QRectF(rect()));
  }
}

}  // namespace vornel::develop
