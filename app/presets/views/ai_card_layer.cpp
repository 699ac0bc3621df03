#include "presets/views/ai_card_layer.h"

#include "kit/views/motion.h"
#include "session/edit_session.h"

#include <QLayout>
#include <QRegion>

#include <algorithm>

namespace vornel::presets {

AICardLayer::AICardLayer(PresetAgentSession &agent, session::EditSession &session, AICardLibrary library,
                         shell::AppDefaults &defaults, QWidget *parent)
    : QWidget(parent), agent_(agent), session_(session) {
  setObjectName(QStringLiteral("develop.aiCardLayer"));
  card_ = new AICard(agent, session, std::move(library), defaults, false, this);
  // A card about to drop what it shows for nothing leaves now, while its
  // picture still shows it.
  connect(card_, &AICard::contentAboutToChange, this, [this] {
    if (!showsCard(agent_, session_)) follow();
  });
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
    case AIRunStatus::Kind::Idle: return false;
    case AIRunStatus::Kind::Done: {
      const std::optional<QString> path = agent.proposal() ? agent.proposal()->photoPath : std::nullopt;
      return path == session.photoPath();
    }
    default: return true;
  }
}

void AICardLayer::follow() {
  const bool show = showsCard(agent_, session_);
  const bool wasShown = card_->isVisible();
  if (!show && wasShown) leave();
  card_->setVisible(show);
  place();
  if (show && !wasShown) enter();
}

int AICardLayer::travel() const { return height() - card_->y(); }

void AICardLayer::enter() { entering_ = kit::enterWithMotion(card_, QPoint(0, travel()), kit::Motion::reveal()); }

// The card's picture lies on the canvas rather than on this layer, whose
// mask would cut it to the card's place; it is clipped to the column the
// card leaves through, down to the bottom edge.
void AICardLayer::leave() {
  QWidget *host = parentWidget() ? parentWidget() : this;
  const QRect card = card_->geometry();
  const QRect column(mapTo(host, card.topLeft()), QSize(card.width(), height() - card.top()));
  kit::leaveWithMotion(card_, host, column, QPoint(0, travel()), kit::Motion::reveal());
  if (entering_) entering_->stop();
}

// A card on its way in keeps coming, to where it belongs now: its content
// (and height) changes as a run goes on, and the canvas may be resized.
void AICardLayer::place() {
  if (!card_->isVisible()) {
    setMask(QRegion(0, 0, 1, 1));  // nothing of the layer takes clicks
    return;
  }
  const QMargins room = card_->shadowMargins();
  const int panelWidth = std::max(1, std::min(AICard::maxFloatingWidth, this->width() - 2 * inset));
  const int width = panelWidth + room.left() + room.right();
  card_->layout()->activate();
  const int height = card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
  const int panelHeight = height - room.top() - room.bottom();
  const QRect panel(this->width() - inset - panelWidth, this->height() - inset - panelHeight, panelWidth, panelHeight);
  const QRect placed = panel.marginsAdded(room);
  if (entering_ && entering_->state() == QAbstractAnimation::Running) {
    card_->resize(placed.size());
    kit::moveEntranceTo(entering_, placed.topLeft());
  } else {
    card_->setGeometry(placed);
  }
  setMask(QRegion(placed));
}

void AICardLayer::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  place();
}

}  // namespace vornel::presets
