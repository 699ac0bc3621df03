/*
 * Runs the prompt field for AI edits and the bench row that holds it. User input, agent signals
 * and settings changes all end in refresh(), which works out the whole look from current state:
 * collapsed button or open form, placeholder, spinner, meter and chips. Prompts leave through
 * submit(), which hands them to the agent; a refinement chip fills the field and takes the same
 * path, while "Subtler" only reapplies the present proposal at lower strength. The zone reports
 * its glow by signal, and the bench paints it.
 */
#include "develop/views/ai_prompt_zone_view.h"

#include "develop/ai_prompt_zone.h"
#include "kit/views/bordered_button.h"
#include "kit/views/busy_indicator.h"
#include "kit/views/buttons.h"
#include "kit/views/chip.h"
#include "kit/views/chrome_materials.h"
#include "kit/views/fitting_row.h"
#include "kit/views/theme.h"
#include "presets/preset_agent_session.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace vornel::develop {

using kit::Theme;
using RunKind = presets::AIRunStatus::Kind;

namespace {

constexpr int fieldMinimumWidth = 180;

// The layout installs itself on the widget, which is what lets rebuildChips() fetch the chip row
// through chipSlot_->layout().
QHBoxLayout *bareRow(QWidget *widget, int spacing) {
  auto *row = new QHBoxLayout(widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

// The "3 left" capsule; warm while the allowance runs low.
class QuotaMeterLabel : public QLabel {
 public:
  explicit QuotaMeterLabel(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("develop.aiQuota"));
    setFont(Theme::caption());
    setContentsMargins(7, 3, 7, 3);
  }
  void setMeter(const std::optional<AIQuotaMeter> &meter) {
    // Without a meter the label only hides; its old text and colours stay until the next value
    // arrives.
    setVisible(meter.has_value());
    if (!meter) return;
    low_ = meter->low;
    setText(meter->text);
    setToolTip(meter->toolTip);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, low_ ? Theme::warn() : Theme::textTertiary());
    setPalette(palette);
    // The capsule's fill and border depend on low_, which Qt knows nothing of, so a repaint has to
    // be asked for.
    update();
  }
  bool isLow() const { return low_; }

 protected:
  void paintEvent(QPaintEvent *event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a point is taken off each side so that the 1-wide outline falls inside the widget and
    // is not cut off.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(low_ ? kit::withOpacity(Theme::warn(), 0.35) : kit::withOpacity(Qt::white, 0.06), 1));
    painter.setBrush(low_ ? kit::withOpacity(Theme::warn(), 0.12) : Theme::surfaceRaised());
    painter.drawRoundedRect(capsule, radius, radius);
    // QLabel::paintEvent() opens its own painter on this widget, and two may not be active at
    // once. The capsule comes first so that the text lies on top.
    painter.end();
    QLabel::paintEvent(event);
  }

 private:
  bool low_ = false;
};

}  // namespace

// The agent, session and settings are kept by reference and must outlive the zone. The button and
// the form share one row, and refresh() shows one or the other. It is called last because it
// touches every child made here.
AIPromptZone::AIPromptZone(presets::PresetAgentSession &agent, session::EditSession &session,
                           std::function<std::optional<bridge::RecipeContract>()> contract,
                           shell::AppDefaults &defaults, QWidget *parent)
    : QWidget(parent), agent_(agent), session_(session), contract_(std::move(contract)), defaults_(defaults) {
  setObjectName(QStringLiteral("develop.aiZone"));
  QHBoxLayout *row = bareRow(this, 0);

  auto *ask = new kit::BorderedButton(QStringLiteral("Ask AI"), QStringLiteral("sparkles"), Theme::body(), this);
  ask->setObjectName(QStringLiteral("develop.askAI"));
  ask->setToolTip(QStringLiteral("Ask AI"));
  ask->setAccessibleName(QStringLiteral("Ask AI"));
  connect(ask, &QAbstractButton::clicked, this, &AIPromptZone::open);
  askButton_ = ask;
  row->addWidget(ask, 0, Qt::AlignLeft | Qt::AlignVCenter);

  expandedForm_ = new QWidget(this);
  expandedForm_->setMinimumWidth(220);
  expandedForm_->setMaximumWidth(560);
  QHBoxLayout *form = bareRow(expandedForm_, 8);
  field_ = new QLineEdit(expandedForm_);
  field_->setObjectName(QStringLiteral("develop.aiPrompt"));
  field_->setFont(Theme::body());
  field_->setFrame(false);
  field_->setMinimumWidth(fieldMinimumWidth);
  field_->setAccessibleName(QStringLiteral("AI prompt"));
  field_->installEventFilter(this);
  // textEdited fires for the user's typing but not for setText(), so typing ends a walk through
  // the history while recall() can fill the field and keep its place. textChanged below covers
  // both cases.
  connect(field_, &QLineEdit::textEdited, this, [this] {
    recallIndex_.reset();
    refresh();
  });
  connect(field_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(field_, &QLineEdit::returnPressed, this, &AIPromptZone::submit);
  form->addWidget(field_, 1);
  chipSlot_ = new QWidget(expandedForm_);
  chipSlot_->setObjectName(QStringLiteral("develop.aiChips"));
  bareRow(chipSlot_, 6);
  form->addWidget(chipSlot_, 0);
  meter_ = new QuotaMeterLabel(expandedForm_);
  form->addWidget(meter_);
  spinner_ = new kit::BusyIndicator(14, expandedForm_);
  spinner_->setObjectName(QStringLiteral("develop.aiSpinner"));
  form->addWidget(spinner_);
  cancel_ = new kit::TextLinkButton(QStringLiteral("Cancel"), Theme::caption(), Theme::textSecondary(), expandedForm_);
  cancel_->setObjectName(QStringLiteral("develop.aiCancel"));
  connect(cancel_, &QAbstractButton::clicked, this, [this] { agent_.cancel(); });
  form->addWidget(cancel_);
  auto *send = new kit::BorderedButton(QString(), QStringLiteral("sparkles"), Theme::body(), expandedForm_);
  send->setObjectName(QStringLiteral("develop.aiSend"));
  send->setToolTip(QStringLiteral("Ask AI"));
  send->setAccessibleName(QStringLiteral("Ask AI"));
  connect(send, &QAbstractButton::clicked, this, &AIPromptZone::submit);
  send_ = send;
  form->addWidget(send);
  row->addWidget(expandedForm_, 1, Qt::AlignLeft | Qt::AlignVCenter);

  connect(&agent_, &presets::PresetAgentSession::statusChanged, this, &AIPromptZone::refresh);
  connect(&agent_, &presets::PresetAgentSession::proposalChanged, this, &AIPromptZone::refresh);
  // The prompt stays after a failure for sending again; once the failure is
  // let go of for another photo or account, so is its prompt. Anything typed
  // since is the user's next prompt and stays.
  connect(&agent_, &presets::PresetAgentSession::failureDropped, this, [this](const QString &prompt) {
    // Both sides are compared in trimmed form, so stray spaces around the failed prompt do not
    // make it count as new text.
    if (trimmedAIPrompt(field_->text()) != prompt) return;
    recallIndex_.reset();
    setPrompt(QString());
  });
  connect(&defaults_, &shell::AppDefaults::changed, this, [this](const QString &key) {
    namespace Keys = shell::AppStorageKeys;
    // Only the keys that feed the meter and the placeholder matter; other settings changes would
    // cause a needless refresh.
    if (key == Keys::aiRemaining || key == Keys::aiLimit || key == Keys::aiNotSetUp) refresh();
  });
  refresh();
}

void AIPromptZone::open() {
  // Set before refresh() so that the form is on show by the time the field is given the focus.
  open_ = true;
  refresh();
  field_->setFocus(Qt::OtherFocusReason);
}

// The menu command opens a collapsed zone as well: what it promises is the
// prompt, ready for typing, wherever the zone stood.
void AIPromptZone::requestFocus() {
  // The bench hides the zone while there is no photo, and the command then does nothing.
  if (isVisible()) open();
}

void AIPromptZone::submit() {
  const QString prompt = trimmedAIPrompt(field_->text());
  // refresh() disables the send button under the same conditions, but Return in the field and the
  // refinement chips come here without passing through it.
  if (prompt.isEmpty() || agent_.status().kind == RunKind::Running) return;
  // The text is left in the field; nothing here clears it once the run has started.
  agent_.generate(prompt, session_);
}

void AIPromptZone::setPrompt(const QString &text) { field_->setText(text); }

void AIPromptZone::recall(bool older) {
  const std::optional<PromptRecall> step = recallPrompt(agent_.promptHistory(), recallIndex_, older);
  // No step to take leaves both the field and the position in the history as they were.
  if (!step) return;
  recallIndex_ = step->index;
  setPrompt(step->text);
}

bool AIPromptZone::eventFilter(QObject *watched, QEvent *event) {
  if (watched == field_) {
    switch (event->type()) {
      case QEvent::FocusIn:
        focused_ = true;
        refresh();
        break;
      case QEvent::FocusOut:
        focused_ = false;
        // Leaving the field takes back the request to be open. Whether the zone then folds is up
        // to aiZoneExpanded(), which also weighs the text and the state of the run.
        open_ = false;
        refresh();
        break;
      // Qt first offers a key as ShortcutOverride. Accepting it there keeps shortcuts from taking
      // the key, which then arrives as an ordinary KeyPress; the action waits for that second
      // event so that it does not happen twice.
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Claimed before any shortcut on Escape, so the first Escape always
        // leaves the field.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
          key->accept();
          if (event->type() == QEvent::KeyPress) {
            // Losing the focus comes back through the FocusOut case above, which updates the zone.
            field_->clearFocus();
            emit fieldLeft();
          }
          return true;
        }
        // Alt+Up steps to older prompts and Alt+Down to newer ones. With an empty history the keys
        // go on to the field as usual.
        const bool recallKey = (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                               key->modifiers().testFlag(Qt::AltModifier) && !agent_.promptHistory().isEmpty();
        if (!recallKey) break;
        key->accept();
        if (event->type() == QEvent::KeyPress) recall(key->key() == Qt::Key_Up);
        return true;
      }
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Safe to call at any time and repeatedly: it reads state and sets widgets to match. The chips and
// the glow signal are guarded, so a call that changes nothing neither rebuilds nor emits.
void AIPromptZone::refresh() {
  const RunKind status = agent_.status().kind;
  const bool running = status == RunKind::Running;
  const bool done = status == RunKind::Done;
  expanded_ = aiZoneExpanded({open_, focused_, field_->text(), running, done});
  askButton_->setVisible(!expanded_);
  expandedForm_->setVisible(expanded_);
  // Without an AI server the field stays usable: one may be named when the
  // service starts again, and the AI card then tells how the prompt fared.
  const bool notSetUp = aiNotSetUp();
  field_->setPlaceholderText(aiPromptPlaceholder(done, notSetUp));
  // The placeholder shows whole: it is what the zone has to say.
  constexpr int textMargins = 8;
  // A placeholder 230 wide gives a minimum of 238; one 100 wide stays at fieldMinimumWidth, 180.
  field_->setMinimumWidth(
      std::max(fieldMinimumWidth, field_->fontMetrics().horizontalAdvance(field_->placeholderText()) + textMargins));
  spinner_->setVisible(running);
  cancel_->setVisible(running);
  send_->setEnabled(!running && !trimmedAIPrompt(field_->text()).isEmpty());
  // The cast holds because the constructor puts a QuotaMeterLabel in meter_. While AI is not set
  // up the meter is hidden, whatever numbers are stored.
  static_cast<QuotaMeterLabel *>(meter_)->setMeter(
      notSetUp ? std::nullopt
               : aiQuotaMeter(defaults_.integer(shell::AppStorageKeys::aiRemaining, -1),
                              defaults_.integer(shell::AppStorageKeys::aiLimit, 0)));
  rebuildChips();
  const bool glowing = focused_ || running;
  if (glowing != glowing_) {
    glowing_ = glowing;
    emit glowChanged(glowing);
  }
}

bool AIPromptZone::aiNotSetUp() const { return defaults_.truth(shell::AppStorageKeys::aiNotSetUp); }

void AIPromptZone::rebuildChips() {
  const RunKind status = agent_.status().kind;
  const bool running = status == RunKind::Running;
  const auto &proposal = agent_.proposal();
  // The contract callback may be empty, in which case the label is worked out without a contract.
  const std::optional<QString> less =
      proposal ? dominantParameterLabel(proposal->base, proposal->proposed, contract_ ? contract_() : std::nullopt)
               : std::nullopt;
  // What the slot shows; rebuilt only when that changes, so typing does not
  // recreate the chips under the pointer.
  QString key;
  // The label is part of the key: a finished run whose strongest change is "Contrast" gives
  // "refine:Contrast", so another label rebuilds the row. Before that, the quick prompts show only
  // while the field is blank, nothing runs and AI is set up.
  if (status == RunKind::Done)
    key = proposal ? QStringLiteral("refine:") + less.value_or(QString()) : QStringLiteral("none");
  else
    key = trimmedAIPrompt(field_->text()).isEmpty() && !running && !aiNotSetUp() ? QStringLiteral("quick")
                                                                                 : QStringLiteral("none");
  if (key == chipsKey_) return;
  chipsKey_ = key;
  QLayout *slot = chipSlot_->layout();
  // takeAt() hands the item over, so it is deleted here. The widgets go by deleteLater() because a
  // chip's own click can lead here, through setPrompt() and refresh(), while its signal is still
  // being delivered.
  while (QLayoutItem *item = slot->takeAt(0)) {
    if (QWidget *widget = item->widget()) widget->deleteLater();
    delete item;
  }
  for (QObject *child : chipSlot_->children())
    if (auto *widget = qobject_cast<QWidget *>(child)) widget->deleteLater();

  if (key == QLatin1String("quick")) {
    auto *row = new QWidget(chipSlot_);
    row->setObjectName(QStringLiteral("develop.aiQuickStart"));
    row->setMaximumWidth(280);
    auto *fitting = new kit::FittingRow(row, 6);
    for (const QString &title : aiQuickStartPrompts) {
      auto *chip = new kit::QuickStartChip(title, row);
      chip->setObjectName(QStringLiteral("develop.aiChip.") + title);
      // Only fills the field, leaving the user to edit or send. The new text makes the key "none",
      // so this chip is replaced during its own click.
      connect(chip, &QAbstractButton::clicked, this, [this, title] {
        recallIndex_.reset();
        setPrompt(title);
        field_->setFocus(Qt::OtherFocusReason);
      });
      fitting->addWidget(chip);
    }
    slot->addWidget(row);
  } else if (key.startsWith(QLatin1String("refine:"))) {
    // As many whole chips as the bench has room for, from the leading one.
    auto *row = new QWidget(chipSlot_);
    row->setObjectName(QStringLiteral("develop.aiRefinements"));
    auto *fitting = new kit::FittingRow(row, 6);
    const auto chip = [row, fitting](const QString &title, const QString &id) {
      auto *button = new kit::BorderedButton(title, QString(), Theme::caption(), row);
      button->setObjectName(QStringLiteral("develop.aiRefine.") + id);
      fitting->addWidget(button);
      return button;
    };
    connect(chip(QStringLiteral("Subtler"), QStringLiteral("subtler")), &QAbstractButton::clicked, this, [this] {
      // Read at the click and not captured: a new proposal with the same label keeps the key, and
      // so these same buttons.
      const auto &current = agent_.proposal();
      if (!current) return;
      // Each click takes off a quarter, so 1.0 becomes 0.75, and it stops at 0. The base and
      // proposed recipes are blended again without sending a prompt.
      const double strength = std::max(agent_.strength() - 0.25, 0.0);
      agent_.setStrength(strength);
      session_.applyAIStrength(current->base, current->proposed, strength);
    });
    // The refinement replaces whatever the field holds and is sent at once. While a run is under
    // way submit() ignores it, but the text stays.
    const auto sendRefinement = [this](const QString &prompt) {
      recallIndex_.reset();
      setPrompt(prompt);
      submit();
    };
    if (less) {
      // The label is copied into the handler because `less` is gone by the time of a click.
      // "Contrast" sends "a bit less contrast".
      connect(chip(QStringLiteral("Less ") + *less, QStringLiteral("less")), &QAbstractButton::clicked, this,
              [sendRefinement, label = *less] { sendRefinement(QStringLiteral("a bit less ") + label.toLower()); });
    }
    connect(chip(QStringLiteral("Warmer"), QStringLiteral("warmer")), &QAbstractButton::clicked, this,
            [sendRefinement] { sendRefinement(QStringLiteral("a bit warmer")); });
    connect(chip(QStringLiteral("Punchier"), QStringLiteral("punchier")), &QAbstractButton::clicked, this,
            [sendRefinement] { sendRefinement(QStringLiteral("more punch and contrast")); });
    slot->addWidget(row);
  }
}

// Takes both widgets over as children, so Qt deletes them with the bench. The status cluster gets
// the stretch and fills what the zone leaves free.
DevelopBench::DevelopBench(AIPromptZone *zone, QWidget *statusCluster, session::EditSession &session, QWidget *parent)
    : QWidget(parent), zone_(zone) {
  setObjectName(QStringLiteral("develop.benchRow"));
  setFixedHeight(44);
  QHBoxLayout *row = bareRow(this, 8);
  row->setContentsMargins(12, 0, 12, 0);
  zone->setParent(this);
  row->addWidget(zone, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  statusCluster->setParent(this);
  row->addWidget(statusCluster, 1, Qt::AlignVCenter);
  connect(zone, &AIPromptZone::glowChanged, this, [this](bool glowing) {
    glowing_ = glowing;
    update();
  });
  const auto followPhoto = [this, &session] { zone_->setVisible(session.photoId().has_value()); };
  connect(&session, &session::EditSession::photoIdChanged, this, followPhoto);
  // The signal tells only of later changes, so the present photo is applied once by hand.
  followPhoto();
}

void DevelopBench::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  // The shelf covers the whole row and is painted first; the glow is a strip 1.5 high along the
  // top edge, drawn over it.
  kit::paintInstrumentShelf(painter, QRectF(rect()));
  if (!glowing_) return;
  const QRectF bar(0, 0, width(), 1.5);
  painter.fillRect(bar, kit::horizontalGradient(Theme::halation(), bar));
}

}  // namespace vornel::develop
