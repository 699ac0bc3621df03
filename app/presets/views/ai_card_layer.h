#pragma once

// The canvas layer that holds the AI card: in the bottom-trailing corner,
// inset 14 px, while a photo is open and the agent has something to show (a
// review only while its proposal belongs to the open photo). The card comes
// in from the bottom edge and goes out by it, fading. Clicks outside the
// card reach the canvas.

#include "presets/views/ai_card.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

namespace vornel::presets {

class AICardLayer : public QWidget {
  Q_OBJECT

 public:
  AICardLayer(PresetAgentSession &agent, session::EditSession &session, AICardLibrary library,
              shell::AppDefaults &defaults, QWidget *parent = nullptr);

  AICard &card() { return *card_; }
  // The layer's rule: whether the card shows for this agent and photo.
  static bool showsCard(const PresetAgentSession &agent, const session::EditSession &session);

  static constexpr int inset = 14;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void follow();
  void place();
  void enter();
  void leave();
  // How far the card moves to be out of the layer by its bottom edge.
  int travel() const;

  PresetAgentSession &agent_;
  session::EditSession &session_;
  AICard *card_;
  QPointer<QAbstractAnimation> entering_;
};

}  // namespace vornel::presets
