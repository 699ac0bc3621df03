#include "presets/views/ai_card_layer.h"

#include "kit/views/motion.h"
#include "session/edit_session.h"

#include <QLayout>
#include <QPropertyAnimation>
#include <QRegion>

#include <algorithm>

namespace vornel::presets {

namespace {

// Room around the card for its float shadow, which the mask must not cut.
constexpr int shadowRoom = 30;

}  // namespace

AICardLayer::AICardLayer(PresetAgentSession &agent, session::EditSession &session, AICardLibrary library,
                         shell::AppDefaults &defaults, QWidget *parent)
    : QWidget(parent), agent_(agent), session_(session) {
  setObjectName(QStringLiteral("develop.aiCardLayer"));
  card_ = new AICard(agent, session, std::move(library), defaults, false, this);
  connect(card_, &AICard::contentChanged, this, &AICardLayer::follow);
  connect(&agent_, &PresetAgentSession::proposalChanged, this, &AICardLayer::follow);
  connect(&session_, &session::EditSession::photoIdChanged, this, &AICardLayer::follow);
  connect(&session_, &session::EditSession::photoPathChanged, this, &AICardLayer::follow);
  card_->hide();
  follow();
}

bool AICardLayer::showsCard(const PresetAgentSession &agent, const session::EditSession &session) {
  if (!session.photoId()) return false;
  switch (agent.status().kind) {
    case AIRunStatus::Kind::Idle:
      return false;
    case AIRunStatus::Kind::Done: {
      const std::optional<QString> path = agent.proposal() ? agent.proposal()->photoPath : std::nullopt;
      return path == session.photoPath();
    }
    default:
      return true;
  }
}

void AICardLayer::follow() {
  const bool show = showsCard(agent_, session_);
  const bool wasShown = card_->isVisible();
  card_->setVisible(show);
  place();
  if (show && !wasShown) enter();
}

// The card rises in from the bottom edge. Only its position moves: the card
// keeps its float shadow, which an opacity effect would replace.
void AICardLayer::enter() {
  const std::optional<kit::MotionSpec> motion = kit::Motion::reveal();
  if (!motion) return;
  auto *rise = new QPropertyAnimation(card_, "pos", this);
  rise->setStartValue(card_->pos() + QPoint(0, inset + 24));
  rise->setEndValue(card_->pos());
  rise->setDuration(motion->durationMs);
  rise->setEasingCurve(motion->easing);
  entering_ = rise;
  rise->start(QAbstractAnimation::DeleteWhenStopped);
}

void AICardLayer::place() {
  if (entering_) entering_->stop();
  if (!card_->isVisible()) {
    setMask(QRegion(0, 0, 1, 1));  // nothing of the layer takes clicks
    return;
  }
  const int width = std::max(1, std::min(AICard::maxFloatingWidth, this->width() - 2 * inset));
  card_->layout()->activate();
  const int height = card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
  const QRect area(this->width() - inset - width, this->height() - inset - height, width, height);
  card_->setGeometry(area);
  setMask(QRegion(area.adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom)));
}

void AICardLayer::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

}  // namespace vornel::presets
