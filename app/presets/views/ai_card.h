#pragma once

// The AI preset agent's card in Develop: progress while a request runs, the
// review of an applied AI look (narration, change pills, strength, takes,
// Variation, Undo, Save Preset), and the account, allowance and error
// panels. Owns no document state: it reads and drives the agent, the edit
// session and the library's services, and rebuilds itself from their
// signals.

#include "bridge/grading_engine.h"
#include "bridge/recipe_contract.h"
#include "kit/toast_kind.h"
#include "kit/views/floating_backdrop.h"
#include "presets/preset_agent_session.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace vornel::kit {
class SliderTrack;
}
namespace vornel::session {
class EditSession;
}
namespace vornel::shell {
class AppDefaults;
}

namespace vornel::presets {

class PresetStore;

// What the card needs of the library store.
struct AICardLibrary {
  PresetStore *presets = nullptr;
  bridge::GradingEngine *engine = nullptr;
  std::function<std::optional<bridge::RecipeContract>()> contract;
  std::function<void(const QString &, std::optional<kit::ToastKind>)> setStatus;
  // Asks for a preset name; nothing unless the user saved. The shared name
  // prompt in the program, a scripted answer in tests.
  std::function<std::optional<QString>(QWidget *parent, const QString &suggestion)> askPresetName;
};

class AICard : public QWidget {
  Q_OBJECT

 public:
  AICard(PresetAgentSession &agent, session::EditSession &session, AICardLibrary library, shell::AppDefaults &defaults,
         bool embedded, QWidget *parent = nullptr);

  bool isEmbedded() const { return embedded_; }
  // The card as it is seen: the widget less the room its float shadow takes
  // around it (none when embedded).
  QRect panelRect() const { return rect().marginsRemoved(shadowMargins()); }
  QMargins shadowMargins() const;
  // Whether the card shows anything (the agent is not idle).
  bool hasContent() const;
  double arrivalSweepOpacity() const { return sweepOpacity_; }
  const QHash<QString, QImage> &takeThumbnails() const { return takeThumbnails_; }

  // The allowance figures of the out-of-presets panel: limit 5 without a
  // positive stored limit, used never below 0.
  struct Allowance {
    qint64 used;
    qint64 limit;
  };
  static Allowance allowance(qint64 remaining, qint64 limit);
  static QString allowanceLine(const Allowance &allowance);

  // Of the panel, without the shadow's room.
  static constexpr int maxFloatingWidth = 340;
  static constexpr int margin = 14;

 signals:
  // The card is about to drop what it shows (still shown meanwhile).
  void contentAboutToChange();
  // The card now shows something else (or nothing).
  void contentChanged();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void rebuild();
  QWidget *runningCard();
  QWidget *reviewCard(const QString &message);
  QWidget *accountRecoveryCard(const QString &message);
  QWidget *conversionCard();
  QWidget *errorCard(const QString &message);
  QWidget *openPresetsLink(QWidget *parent);
  QWidget *diffRow(const PresetAgentSession::Proposal &proposal, QWidget *parent);
  QWidget *strengthRow(const PresetAgentSession::Proposal &proposal, QWidget *parent);
  QWidget *takesStrip(QWidget *parent);
  void revealInInspector(const QString &name);
  void loadTakeThumbnail(const PresetAgentSession::Take &take);
  void promptSavePreset();
  void startSweep();

  PresetAgentSession &agent_;
  session::EditSession &session_;
  AICardLibrary library_;
  shell::AppDefaults &defaults_;
  bool embedded_;
  kit::FloatingBackdrop backdrop_;
  QVBoxLayout *frame_;
  QPointer<QWidget> content_;
  QWidget *sweep_;
  QPointer<QLabel> strengthReadout_;
  QPointer<kit::SliderTrack> strengthSlider_;
  double sweepOpacity_ = 0;
  QPointer<QVariantAnimation> sweepAnimation_;
  QHash<QString, QImage> takeThumbnails_;
  QSet<QString> loadingTakes_;
};

}  // namespace vornel::presets
