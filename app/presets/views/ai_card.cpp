/*
 * Shows the state of an AI preset run as a card with the controls that fit it. The agent holds the
 * state; its signals lead to rebuild, which throws the old content away and builds one of five
 * cards, or none when idle. Buttons call the agent or the edit session and leave the display to
 * the signals that follow. Strength is the exception, updated in place. Thumbnails of takes and
 * the sweep's opacity belong to the card itself and outlast a rebuild.
 */
#include "presets/views/ai_card.h"

#include "kit/strength_readout.h"
#include "kit/views/name_prompt.h"
#include "kit/views/bordered_button.h"
#include "kit/views/motion.h"
#include "kit/views/slider_track.h"
#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "kit/views/wrapping_row.h"
#include "presets/ai_change_entries.h"
#include "presets/edit_narration.h"
#include "presets/preset_store.h"
#include "presets/user_characters.h"
#include "presets/views/ai_card_parts.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vornel::presets {

using kit::Theme;
using Kind = AIRunStatus::Kind;

namespace {

// Installs the layout on the widget at once, unlike row(), whose layout has no owner until the
// caller adds it to another or sets it on a widget.
QVBoxLayout *column(QWidget *widget, int spacing) {
  auto *layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

QHBoxLayout *row(int spacing) {
  auto *layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

kit::BorderedButton *cardButton(const QString &title, const QString &symbol, const QString &id, QWidget *parent) {
  auto *button = new kit::BorderedButton(title, symbol, Theme::caption(), parent);
  button->setObjectName(id);
  return button;
}

// The halation outline laid over a fresh review card; it takes no clicks.
class ArrivalSweep : public QWidget {
 public:
  // A parent has to be a mutable widget, hence the cast; the sweep itself only reads the card.
  ArrivalSweep(const AICard &card, std::function<bool()> shown)
      : QWidget(const_cast<AICard *>(&card)), card_(card), shown_(std::move(shown)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("aiCard.sweep"));
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    const double opacity = card_.arrivalSweepOpacity();
    // The second test keeps a sweep still running from being drawn over a card of another kind.
    if (opacity <= 0 || !shown_()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const double line = 1.5;
    // The pen is centred on its path, so a line of 1.5 needs an inset of 0.75 on each side to stay
    // inside the widget. At a width of 200 the path runs from 0.75 to 199.25.
    const QRectF outline = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(QBrush(kit::horizontalGradient(Theme::halation(), outline)), line));
    painter.setBrush(Qt::NoBrush);
    const double radius = card_.isEmbedded() ? 0 : Theme::radiusLg;
    painter.drawRoundedRect(outline, radius, radius);
  }

 private:
  const AICard &card_;
  std::function<bool()> shown_;
};

std::optional<QString> askWithNamePrompt(QWidget *parent, const QString &suggestion) {
  return kit::NamePrompt::ask(parent, QStringLiteral("Save Preset"),
                              QStringLiteral("Add this AI preset to My Presets — reuse it on any photo."), suggestion,
                              QSize(220, 24));
}

}  // namespace

// The agent, session and defaults are used by reference and must outlive the card. The frame and
// the sweep are made before the first rebuild because rebuild uses both, and that first call shows
// a run that was already under way.
AICard::AICard(PresetAgentSession &agent, session::EditSession &session, AICardLibrary library,
               shell::AppDefaults &defaults, bool embedded, QWidget *parent)
    : QWidget(parent),
      agent_(agent),
      session_(session),
      library_(std::move(library)),
      defaults_(defaults),
      embedded_(embedded) {
  setObjectName(QStringLiteral("aiCard"));
  // A prompt supplied by the caller is kept; the dialog only fills the gap.
  if (!library_.askPresetName) library_.askPresetName = askWithNamePrompt;
  frame_ = column(this, 0);
  const int inset = embedded_ ? 0 : margin;
  const QMargins room = shadowMargins();
  frame_->setContentsMargins(QMargins(inset, inset, inset, inset) + room);
  // The room for the shadow is added on top, so the visible panel itself can reach
  // maxFloatingWidth.
  if (!embedded_) setMaximumWidth(maxFloatingWidth + room.left() + room.right());
  sweep_ = new ArrivalSweep(*this, [this] { return agent_.status().kind == Kind::Done; });

  connect(&agent_, &PresetAgentSession::statusChanged, this, &AICard::rebuild);
  connect(&agent_, &PresetAgentSession::takesChanged, this, &AICard::rebuild);
  connect(&agent_, &PresetAgentSession::lastPromptChanged, this, &AICard::rebuild);
  connect(&agent_, &PresetAgentSession::proposalChanged, this, [this] {
    // Rebuilt first: a card that goes is pictured as it was, without a sweep.
    rebuild();
    startSweep();
  });
  // Changes the readout and the slider in place. A rebuild would replace the slider while it is
  // still being dragged. Both are tested first because not every card has them.
  connect(&agent_, &PresetAgentSession::strengthChanged, this, [this] {
    if (strengthReadout_) strengthReadout_->setText(kit::strengthReadout(agent_.strength()));
    if (strengthSlider_) strengthSlider_->update();
  });
  connect(&defaults_, &shell::AppDefaults::changed, this, [this](const QString &key) {
    if (key != shell::AppStorageKeys::aiRemaining && key != shell::AppStorageKeys::aiLimit) return;
    // Of the cards, only this one prints the allowance, so the others need no rebuild when it
    // changes.
    if (agent_.status().kind == Kind::OutOfCredits) rebuild();
  });
  rebuild();
}

// Idle is the one state for which rebuild makes no content.
bool AICard::hasContent() const { return agent_.status().kind != Kind::Idle; }

QMargins AICard::shadowMargins() const { return embedded_ ? QMargins() : kit::FloatingBackdrop::shadowMargins(); }

// Turns what is left into what is used. With 2 remaining of 5 the answer is 3 of 5. A limit below
// 1 is taken as 5 and a negative remainder as 0, so the values -1 and 0 give 5 of 5. A remainder
// above the limit, such as 7 of 5, gives 0 used instead of -2.
AICard::Allowance AICard::allowance(qint64 remaining, qint64 limit) {
  const qint64 effectiveLimit = limit >= 1 ? limit : 5;
  const qint64 left = std::max<qint64>(remaining, 0);
  return {std::max<qint64>(effectiveLimit - left, 0), effectiveLimit};
}

QString AICard::allowanceLine(const Allowance &allowance) {
  return QStringLiteral("%1 of %2 free AI presets used this month").arg(allowance.used).arg(allowance.limit);
}

// Runs the outline's opacity from 1 down to 0. An earlier run is stopped first, as two animations
// would otherwise write the same opacity in turn. Where celebrate() gives no motion, the opacity
// stays 0 and no outline appears.
void AICard::startSweep() {
  if (sweepAnimation_) sweepAnimation_->stop();
  sweepOpacity_ = 0;
  if (const std::optional<kit::MotionSpec> motion = kit::Motion::celebrate()) {
    sweepOpacity_ = 1;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(motion->durationMs);
    animation->setEasingCurve(motion->easing);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
      sweepOpacity_ = value.toDouble();
      sweep_->update();
    });
    sweepAnimation_ = animation;
    // The animation deletes itself when it ends or is stopped.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }
  // Outside the branch, so an outline left by a stopped run is wiped even when no new one starts.
  sweep_->update();
}

// Replaces the whole content by what the agent's state calls for. The two signals bracket the
// change: at the first the old content is still in place, at the second the new one is already
// laid in and shown.
void AICard::rebuild() {
  emit contentAboutToChange();
  if (content_) {
    // A control may be in the middle of its own event: it goes on the next
    // turn, out of the card at once.
    content_->hide();
    // Out of the card, the old tiles are no longer found by findChild, so a thumbnail that arrives
    // before the deletion reaches the new tile of that name.
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  QWidget *next = nullptr;
  const AIRunStatus &status = agent_.status();
  switch (status.kind) {
    // Leaves next null, so the card ends up without content and paints no panel.
    case Kind::Idle: break;
    case Kind::Running: next = runningCard(); break;
    case Kind::Done: next = reviewCard(status.text); break;
    case Kind::NeedsEntitlement: next = accountRecoveryCard(status.text); break;
    case Kind::OutOfCredits: next = conversionCard(); break;
    case Kind::Error: next = errorCard(status.text); break;
  }
  content_ = next;
  if (next) {
    frame_->addWidget(next);
    // Shown now, not on the layout's later turn, so the card's height
    // counts it when the layer places the card right after this.
    next->show();
  }
  // The new content was added as a later child and would lie above the sweep.
  sweep_->raise();
  updateGeometry();
  update();
  emit contentChanged();
}

QWidget *AICard::runningCard() {
  auto *card = new QWidget(this);
  card->setObjectName(QStringLiteral("aiCard.running"));
  QVBoxLayout *stack = column(card, 9);
  stack->addWidget(cardHeader(
      QStringLiteral("sparkles"), Theme::accent(), QStringLiteral("Generating…"), Theme::label(),
      [this] { agent_.dismiss(); }, card));
  // Without a prompt the quotation is left out; a pair of empty quotation marks would say nothing.
  if (!agent_.lastPrompt().isEmpty()) {
    auto *quoted = new CardText(QChar(0x201C) + agent_.lastPrompt() + QChar(0x201D), Theme::caption(),
                                Theme::textSecondary(), 2, card);
    quoted->setObjectName(QStringLiteral("aiCard.prompt"));
    stack->addWidget(quoted);
  }
  stack->addWidget(new ProgressBars(card), 0, Qt::AlignLeft);
  QHBoxLayout *actions = row(6);
  // The stretch takes the free width and pushes Cancel to the right edge.
  actions->addStretch(1);
  auto *cancel = new TextLinkButton(QStringLiteral("Cancel"), QString(), Theme::caption(), Theme::textTertiary(), card);
  cancel->setObjectName(QStringLiteral("aiCard.cancel"));
  connect(cancel, &QAbstractButton::clicked, this, [this] { agent_.cancel(); });
  actions->addWidget(cancel);
  stack->addLayout(actions);
  return card;
}

// Builds the card for a finished run. The changes and the strength control compare the proposal's
// two recipes and are left out without a proposal, while the buttons at the foot are there in
// either case.
QWidget *AICard::reviewCard(const QString &message) {
  auto *card = new QWidget(this);
  card->setObjectName(QStringLiteral("aiCard.review"));
  QVBoxLayout *stack = column(card, 9);
  stack->addWidget(cardHeader(
      QStringLiteral("checkmark.circle.fill"), Theme::success(), QStringLiteral("AI look applied"), Theme::label(),
      [this] { agent_.dismiss(); }, card));
  const std::optional<PresetAgentSession::Proposal> &proposal = agent_.proposal();
  // A summary worked out from the two recipes is preferred. The agent's message steps in when
  // there is no proposal or nothing to summarise, and with neither the line is left out.
  std::optional<QString> summary = proposal ? EditNarration::summary(proposal->base, proposal->proposed) : std::nullopt;
  if (!summary && !message.isEmpty()) summary = message;
  if (summary) {
    auto *line = new CardText(*summary, Theme::caption(), Theme::textSecondary(), 3, card);
    line->setObjectName(QStringLiteral("aiCard.summary"));
    stack->addWidget(line);
  }
  if (proposal) {
    // diffRow gives nothing when no parameter changed, and then no empty row takes up space.
    if (QWidget *changes = diffRow(*proposal, card)) stack->addWidget(changes);
    stack->addWidget(strengthRow(*proposal, card));
  }
  // A single take leaves nothing to choose between, so the strip starts at two.
  if (agent_.takes().size() >= 2) stack->addWidget(takesStrip(card), 0, Qt::AlignLeft);

  QHBoxLayout *buttons = row(8);
  auto *variation =
      cardButton(QStringLiteral("Variation"), QStringLiteral("sparkles"), QStringLiteral("aiCard.variation"), card);
  connect(variation, &QAbstractButton::clicked, this, [this] { agent_.regenerate(session_); });
  auto *undo =
      cardButton(QStringLiteral("Undo"), QStringLiteral("arrow.uturn.backward"), QStringLiteral("aiCard.undo"), card);
  undo->setEnabled(session_.canUndo());
  // The button is the context of this connection, so the connection ends with it. Tied to the
  // card, it would outlive a rebuild and reach for a deleted button.
  connect(&session_, &session::EditSession::canUndoChanged, undo,
          [this, undo] { undo->setEnabled(session_.canUndo()); });
  connect(undo, &QAbstractButton::clicked, this, [this] {
    session_.undo();
    // Dismissing can rebuild the card from inside this button's own click, which is why rebuild
    // defers the deletion.
    agent_.dismiss();
  });
  auto *save = cardButton(QStringLiteral("Save Preset"), QStringLiteral("square.and.arrow.down"),
                          QStringLiteral("aiCard.savePreset"), card);
  connect(save, &QAbstractButton::clicked, this, &AICard::promptSavePreset);
  buttons->addWidget(variation);
  buttons->addWidget(undo);
  buttons->addStretch(1);
  buttons->addWidget(save);
  stack->addLayout(buttons);
  return card;
}

// Shows the agent's message unaltered, as the heading is fixed and only the message says what is
// the matter.
QWidget *AICard::accountRecoveryCard(const QString &message) {
  auto *card = new QWidget(this);
  card->setObjectName(QStringLiteral("aiCard.account"));
  QVBoxLayout *stack = column(card, 9);
  stack->addWidget(cardHeader(
      QStringLiteral("person.crop.circle.badge.plus"), Theme::accent(), QStringLiteral("AI account check"),
      Theme::fraunces(15), [this] { agent_.dismiss(); }, card));
  auto *text = new CardText(message, Theme::caption(), Theme::textSecondary(), 0, card);
  text->setObjectName(QStringLiteral("aiCard.message"));
  stack->addWidget(text);
  stack->addWidget(openPresetsLink(card), 0, Qt::AlignLeft);
  return card;
}

QWidget *AICard::conversionCard() {
  auto *card = new QWidget(this);
  card->setObjectName(QStringLiteral("aiCard.conversion"));
  QVBoxLayout *stack = column(card, 10);
  stack->addWidget(cardHeader(
      QStringLiteral("sparkles"), Theme::warn(), QStringLiteral("You're out of free AI presets"), Theme::fraunces(15),
      [this] { agent_.dismiss(); }, card));
  const Allowance figures = allowance(defaults_.integer(shell::AppStorageKeys::aiRemaining, -1),
                                      defaults_.integer(shell::AppStorageKeys::aiLimit, 0));
  auto *usage = new QWidget(card);
  QVBoxLayout *usageStack = column(usage, 6);
  auto *line = new CardText(allowanceLine(figures), Theme::caption(), Theme::textSecondary(), 0, usage);
  line->setObjectName(QStringLiteral("aiCard.usage"));
  usageStack->addWidget(line);
  usageStack->addWidget(new QuotaBar(figures.used, figures.limit, usage));
  stack->addWidget(usage);
  stack->addWidget(new CardText(QStringLiteral("Free AI presets refresh at the start of next month. Manual editing, "
                                               "presets, and export are unlimited."),
                                Theme::footnote(), Theme::textTertiary(), 0, card));
  stack->addWidget(openPresetsLink(card), 0, Qt::AlignLeft);
  return card;
}

QWidget *AICard::errorCard(const QString &message) {
  auto *card = new QWidget(this);
  card->setObjectName(QStringLiteral("aiCard.error"));
  QVBoxLayout *stack = column(card, 9);
  stack->addWidget(cardHeader(
      QStringLiteral("exclamationmark.triangle.fill"), Theme::danger(), QStringLiteral("Couldn't generate"),
      Theme::label(), [this] { agent_.dismiss(); }, card));
  auto *text = new CardText(message, Theme::caption(), Theme::textSecondary(), 4, card);
  text->setObjectName(QStringLiteral("aiCard.message"));
  stack->addWidget(text);
  auto *retry = cardButton(QStringLiteral("Try again"), QStringLiteral("arrow.clockwise"),
                           QStringLiteral("aiCard.tryAgain"), card);
  // Offered only when there is a prompt to repeat. The state is set once, and a changed prompt
  // brings a new card through lastPromptChanged.
  retry->setEnabled(!agent_.lastPrompt().isEmpty());
  connect(retry, &QAbstractButton::clicked, this, [this] { agent_.regenerate(session_); });
  stack->addWidget(retry, 0, Qt::AlignLeft);
  return card;
}

// Used by the account card and the allowance card, both of which leave the user without a new
// preset. The link closes the run's card before it switches the editor to the saved presets.
QWidget *AICard::openPresetsLink(QWidget *parent) {
  auto *link = new TextLinkButton(QStringLiteral("Open your saved presets"), QStringLiteral("square.grid.2x2"),
                                  Theme::caption(), Theme::accent(), parent);
  link->setObjectName(QStringLiteral("aiCard.openPresets"));
  connect(link, &QAbstractButton::clicked, this, [this] {
    agent_.dismiss();
    session_.go(bridge::EditorDestination::Presets);
  });
  return link;
}

// Makes one pill for each changed parameter, or answers null when there is none, which the caller
// has to test. The contract may be absent and is passed on as such.
QWidget *AICard::diffRow(const PresetAgentSession::Proposal &proposal, QWidget *parent) {
  const std::optional<bridge::RecipeContract> contract =
      library_.contract ? library_.contract() : std::optional<bridge::RecipeContract>();
  const QList<AIChangeEntry> entries = changedParams(proposal.base, proposal.proposed, contract);
  if (entries.isEmpty()) return nullptr;
  // The pills wrap onto further lines rather than run past the card's edge:
  // each shows its whole label and change.
  auto *pills = new QWidget(parent);
  pills->setObjectName(QStringLiteral("aiCard.changes"));
  auto *layout = new kit::WrappingRow(pills, 5);
  layout->setContentsMargins(0, 1, 0, 1);
  for (const AIChangeEntry &entry : entries) {
    auto *pill = new ChangePill(entry.label, entry.delta, entry.up, pills);
    pill->setObjectName(QStringLiteral("aiCard.change.") + entry.name);
    // The name is copied into the handler, since the entries are gone once this method returns.
    connect(pill, &QAbstractButton::clicked, this, [this, name = entry.name] { revealInInspector(name); });
    layout->addWidget(pill);
  }
  return pills;
}

// Leads from a pill to the control behind it. The contract is fetched afresh, and without one, or
// with a name it does not list, nothing moves, not even the editor's destination.
void AICard::revealInInspector(const QString &name) {
  const std::optional<bridge::RecipeContract> contract =
      library_.contract ? library_.contract() : std::optional<bridge::RecipeContract>();
  if (!contract) return;
  const auto spec = std::find_if(contract->parameters.cbegin(), contract->parameters.cend(),
                                 [&](const bridge::ParamSpec &p) { return p.name == name; });
  if (spec == contract->parameters.cend()) return;
  const QString group = session::EditSession::displayGroup(spec->name, spec->group);
  // The editor is switched and the sections on the way are opened before the viewport is asked to
  // reveal the group, so the group is not still folded away at that moment.
  session_.go(bridge::EditorDestination::Edit);
  for (const QString &section : sectionsLeadingTo(group)) defaults_.setSectionExpanded(section, true);
  session_.viewport().reveal(group);
}

QWidget *AICard::strengthRow(const PresetAgentSession::Proposal &proposal, QWidget *parent) {
  auto *strength = new QWidget(parent);
  strength->setObjectName(QStringLiteral("aiCard.strength"));
  QHBoxLayout *layout = row(9);
  strength->setLayout(layout);
  layout->addWidget(kit::themedLabel(QStringLiteral("Strength"), Theme::caption(), Theme::textTertiary(), strength));
  // A new value goes to two places: the agent, which the slider and readout read back, and the
  // session, which applies it to the photo. Both recipes are copied into the handler, so each step
  // starts from the same pair, not from the result of the step before.
  kit::ValueBinding binding{[this] { return agent_.strength(); },
                            [this, base = proposal.base, proposed = proposal.proposed](double value) {
                              agent_.setStrength(value);
                              session_.applyAIStrength(base, proposed, value);
                            }};
  auto *slider = new kit::SliderTrack(binding, kit::TrackSettings{kit::ValueRange{0, 1}, 0, 0}, strength);
  slider->setObjectName(QStringLiteral("aiCard.strengthSlider"));
  slider->setAccessibleName(QStringLiteral("Strength"));
  layout->addWidget(slider, 1);
  auto *readout =
      kit::themedLabel(kit::strengthReadout(agent_.strength()), Theme::captionMono(), Theme::textSecondary(), strength);
  readout->setObjectName(QStringLiteral("aiCard.strengthReadout"));
  // The slider takes all the remaining width, so a readout that grew and shrank with its text
  // would change the slider's length during a drag.
  readout->setFixedWidth(38);
  readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(readout);
  // Kept for the strengthChanged handler, which updates these two without a rebuild.
  strengthSlider_ = slider;
  strengthReadout_ = readout;
  return strength;
}

QWidget *AICard::takesStrip(QWidget *parent) {
  auto *strip = new QWidget(parent);
  strip->setObjectName(QStringLiteral("aiCard.takes"));
  QHBoxLayout *layout = row(6);
  strip->setLayout(layout);
  const std::optional<PresetAgentSession::Proposal> &proposal = agent_.proposal();
  for (const PresetAgentSession::Take &take : agent_.takes()) {
    // A take counts as current when its recipe equals the proposed one, so two takes with equal
    // recipes are both marked.
    const bool current = proposal && proposal->proposed == take.recipe;
    // The tile asks for its picture by id instead of holding one. A picture that arrives later
    // then needs only a repaint.
    auto *tile = new TakeTile([this, id = take.id] { return takeThumbnails_.value(id); }, current, strip);
    tile->setObjectName(QStringLiteral("aiCard.take.") + take.id);
    // The whole take is copied, as the agent's list may have changed by the time of the click.
    connect(tile, &QAbstractButton::clicked, this, [this, take] { agent_.selectTake(take, session_); });
    layout->addWidget(tile);
    loadTakeThumbnail(take);
  }
  return strip;
}

// Fetches one small picture for a take, at most once at a time. Rebuilds call this again for the
// same takes, so both finished pictures and requests under way are checked first.
void AICard::loadTakeThumbnail(const PresetAgentSession::Take &take) {
  if (takeThumbnails_.contains(take.id) || loadingTakes_.contains(take.id) || !library_.engine) return;
  const std::optional<QString> photoId = session_.photoId();
  // A take made on another photo is skipped, because rendering it here would show its values on
  // the wrong picture.
  if (!photoId || take.photoPath != session_.photoPath()) return;
  // The take's values alone: no crop, curves, masks, LUT, stamp or lens.
  bridge::RenderReq request;
  request.photoId = *photoId;
  request.recipe = take.recipe;
  request.maxEdge = 96;
  loadingTakes_.insert(take.id);
  kit::onAnswer(this, library_.engine->render(request),
                [this, id = take.id](bridge::EngineResult<bridge::RenderResult> answer) {
                  // Taken off the list before the answer is judged. After a failure, or data that
                  // does not decode, the next rebuild can therefore ask again.
                  loadingTakes_.remove(id);
                  if (!answer || !answer->pngData) return;
                  const QImage image = QImage::fromData(*answer->pngData);
                  if (image.isNull()) return;
                  takeThumbnails_.insert(id, image);
                  // The tile is looked up by name because the one that asked may have been
                  // replaced since; with no such tile the picture simply waits in the cache.
                  if (auto *tile = findChild<QWidget *>(QStringLiteral("aiCard.take.") + id)) tile->update();
                });
}

void AICard::promptSavePreset() {
  // The prompt runs its own event loop: a run may end meanwhile, so the
  // prompt is taken now and the document read afterwards.
  const QString prompt = agent_.lastPrompt();
  // Only the suggested name is cut: a prompt of 60 characters offers its first 40, while the
  // preset stores all 60 as its source.
  const QString suggestion = prompt.isEmpty() ? QStringLiteral("My Preset") : firstUserCharacters(prompt, 40);
  const QPointer<AICard> self(this);
  const std::optional<QString> name = library_.askPresetName(this, suggestion);
  // The card can be deleted while the prompt is open, so the pointer is tested before any member
  // is touched. No name means the user backed out.
  if (!self || !name || !library_.presets) return;
  // What is saved is the photo's edit as it now stands, including the chosen strength and any
  // later changes, not the agent's proposal.
  const bridge::EditDoc &doc = session_.editDoc();
  const PresetAsset saved = library_.presets->save(*name, doc.recipe, doc.curves, PresetProvenance::Ai,
                                                   prompt.isEmpty() ? std::nullopt : std::optional<QString>(prompt));
  // The message uses the name the store settled on, which can differ from the one typed: "Film"
  // may have become "Film 2".
  if (library_.setStatus)
    library_.setStatus(QStringLiteral("Saved preset “%1” to My Presets").arg(saved.name), kit::ToastKind::Success);
}

void AICard::paintEvent(QPaintEvent *) {
  // By what it shows, not by the agent: a card pictured as it leaves has its
  // content still while the agent has already gone idle.
  if (embedded_ || !content_) return;
  QPainter painter(this);
  backdrop_.paint(painter, panelRect(), Theme::radiusLg);
}

void AICard::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The sweep is in no layout, so it has to be sized by hand. It gets the rectangle in which the
  // backdrop is painted, which puts the outline on the panel's edge.
  sweep_->setGeometry(panelRect());
}

}  // namespace vornel::presets
