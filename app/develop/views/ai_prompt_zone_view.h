#pragma once

// The leading end of the Develop bench: "Ask AI", which opens into the
// prompt field with its quick-start or refinement chips, the allowance
// meter, progress with Cancel while a run goes, and the send button. It only
// starts runs; their outcome shows on the AI card.

#include "bridge/recipe_contract.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace vornel::presets {
class PresetAgentSession;
}
namespace vornel::session {
class EditSession;
}
namespace vornel::shell {
class AppDefaults;
}

namespace vornel::develop {

class AIPromptZone : public QWidget {
  Q_OBJECT

 public:
  AIPromptZone(presets::PresetAgentSession &agent, session::EditSession &session,
               std::function<std::optional<bridge::RecipeContract>()> contract, shell::AppDefaults &defaults,
               QWidget *parent = nullptr);

  QLineEdit *field() const { return field_; }
  bool isExpanded() const { return expanded_; }
  bool fieldFocused() const { return focused_; }
  // "Focus AI Command": opens the zone and focuses the field while the zone
  // is on screen.
  void requestFocus();
  // Sends the trimmed prompt unless it is blank or a run is going.
  void submit();

 signals:
  // The halation bar over the bench: the field has focus or a run goes.
  void glowChanged(bool glowing);
  // Escape left the field: the keys belong to the workspace again.
  void fieldLeft();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // The "Ask AI" button's action: the expanded zone with the field focused.
  void open();
  void refresh();
  void rebuildChips();
  bool aiNotSetUp() const;
  void recall(bool older);
  void setPrompt(const QString &text);

  presets::PresetAgentSession &agent_;
  session::EditSession &session_;
  std::function<std::optional<bridge::RecipeContract>()> contract_;
  shell::AppDefaults &defaults_;
  bool open_ = false;
  bool focused_ = false;
  bool expanded_ = false;
  bool glowing_ = false;
  std::optional<int> recallIndex_;
  QAbstractButton *askButton_;
  QWidget *expandedForm_;
  QLineEdit *field_;
  QWidget *chipSlot_;
  QLabel *meter_;
  QWidget *spinner_;
  QAbstractButton *cancel_;
  QAbstractButton *send_;
  QString chipsKey_;
};

// The 44 px bench under the canvas: the prompt zone while a photo is open,
// then the status cluster, which is offered the row's space first; the
// halation bar over its top edge while the zone glows.
class DevelopBench : public QWidget {
  Q_OBJECT

 public:
  DevelopBench(AIPromptZone *zone, QWidget *statusCluster, session::EditSession &session, QWidget *parent = nullptr);

  AIPromptZone *zone() const { return zone_; }
  bool glowing() const { return glowing_; }
  QSize sizeHint() const override { return {600, 44}; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  AIPromptZone *zone_;
  bool glowing_ = false;
};

}  // namespace vornel::develop
