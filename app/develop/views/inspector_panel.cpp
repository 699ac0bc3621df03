/*
 * Fills one scroll area with what the current destination calls for and swaps that content as a
 * whole through install. In Edit, session signals are gathered by scheduleRefresh into one later
 * refresh, which derives the section list and either updates markers on the existing widgets or
 * rebuilds them through buildEditContent. Section bodies are made through callbacks that read
 * sections_ and contract_, so refresh sets both before building. Header pinning and reveal
 * scrolling work from positions inside the current content.
 */
#include "develop/views/inspector_panel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "develop/section_folds.h"
#include "develop/views/inspector_hint.h"
#include "develop/views/inspector_section_content.h"
#include "develop/views/inspector_section_view.h"
#include "develop/views/lazy_body.h"
#include "develop/views/panel_unavailable_state.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/layout_contents.h"
#include "kit/views/motion.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/gui/key_sequence.h"

namespace vornel::develop {

using bridge::EditorDestination;
using kit::Theme;

namespace {

// How long a rebuild waits for a held pointer button to be released.
constexpr int heldPointerRetryMs = 50;

QWidget *clearWidget(const QString &name) {
  auto *widget = new QWidget;
  widget->setObjectName(name);
  widget->setAutoFillBackground(false);
  return widget;
}

// Searches depth first, a parent before its nested sections, and gives null when the kind is not
// listed. The result points into the given list, so it must not outlive that list or a change to
// it.
const InspectorSection *findSection(const QList<InspectorSection> &sections, InspectorSectionKind kind) {
  for (const InspectorSection &section : sections) {
    if (section.kind == kind) return &section;
    if (const InspectorSection *nested = findSection(section.nested, kind)) return nested;
  }
  return nullptr;
}

}  // namespace

// Taking the viewport's present nonce as the starting value makes a reveal requested before this
// panel existed count as already handled.
InspectorPanel::InspectorPanel(session::EditSession &session, QWidget *parent)
    : QWidget(parent),
      session_(session),
      folds_(new SectionFolds(this)),
      scroll_(new QScrollArea(this)),
      revealNonce_(session.viewport().revealNonce()) {
  setObjectName(QStringLiteral("develop.inspector.panel"));
  kit::columnOf(this, {}, 0)->addWidget(scroll_);
  scroll_->setObjectName(QStringLiteral("develop.inspector.scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport is a widget of its own with its own background, so both need clearing for what
  // lies behind the panel to show through.
  for (QWidget *clear : {static_cast<QWidget *>(scroll_), scroll_->viewport()}) {
    clear->setAutoFillBackground(false);
    clear->setAttribute(Qt::WA_NoSystemBackground);
  }
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &InspectorPanel::pinHeaders);

  session::ViewportState &view = session_.viewport();
  connect(&view, &session::ViewportState::destinationChanged, this, &InspectorPanel::showDestination);
  connect(&view, &session::ViewportState::revealChanged, this, &InspectorPanel::onReveal);
  for (auto signal : {&session::EditSession::photoIdChanged, &session::EditSession::docChanged,
                      &session::EditSession::activePresetTargetChanged, &session::EditSession::isRawChanged,
                      &session::EditSession::libraryChanged})
    connect(&session_, signal, this, &InspectorPanel::scheduleRefresh);
  connect(folds_, &SectionFolds::changed, this, [this] {
    // A click, Show Only and Expand All fold with the surface motion.
    for (InspectorSectionView *view : sectionViews()) view->followExpansion(kit::Motion::surface());
  });
  // The signals connected above report later changes, so the first content is built here, once
  // folds_ and scroll_ exist.
  showDestination();
}

void InspectorPanel::setToolPanel(EditorDestination destination, std::function<QWidget *()> make) {
  toolPanels_[destination] = std::move(make);
  // A tool registered while its destination is already on screen replaces the blank slot that was
  // shown without it.
  if (session_.viewport().destination() == destination) showDestination();
}

void InspectorPanel::contractChanged() { scheduleRefresh(); }

QWidget *InspectorPanel::content() const { return scroll_->widget(); }

QList<InspectorSectionView *> InspectorPanel::sectionViews() const {
  QList<InspectorSectionView *> views;
  for (const QPointer<InspectorSectionView> &view : sectionViews_)
    if (view) views.append(view);
  return views;
}

kit::CollapsibleSection *InspectorPanel::nestedSection(InspectorSectionKind kind) const {
  return nested_.value(kind).data();
}

void InspectorPanel::showDestination() {
  // With editState_ empty, the comparison in refresh cannot match, so a return to Edit builds its
  // widgets anew instead of updating ones that install has replaced.
  editState_.reset();
  contract_.reset();
  shape_.clear();
  sectionViews_.clear();
  nested_.clear();
  const EditorDestination destination = session_.viewport().destination();
  switch (destination) {
    case EditorDestination::Edit: refresh(); break;
    case EditorDestination::Crop:
    case EditorDestination::Masks:
    case EditorDestination::Heal: {
      QWidget *slot = clearWidget(QStringLiteral("develop.inspector.toolPanel"));
      QVBoxLayout *column = kit::columnOf(slot, QMargins(14, 14, 14, 14), 14);
      const auto make = toolPanels_.find(destination);
      // A destination without a maker, or whose maker returns null, still gets its slot, left
      // blank.
      if (make != toolPanels_.end() && make->second) {
        if (QWidget *panel = make->second()) column->addWidget(panel);
      }
      column->addStretch(1);
      install(slot);
      break;
    }
    case EditorDestination::Presets: install(clearWidget(QStringLiteral("develop.inspector.empty"))); break;
  }
  if (isVisible()) kit::enterWithMotion(content(), {}, kit::Motion::surface());
}

void InspectorPanel::scheduleRefresh() {
  // One queued pass answers every signal that arrives before it runs. Outside Edit nothing needs
  // queuing, because showDestination calls refresh itself when Edit comes back.
  if (refreshQueued_ || session_.viewport().destination() != EditorDestination::Edit) return;
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshQueued_ = false;
    refresh();
  });
}

void InspectorPanel::refresh() {
  // Checked again here, since the destination may have changed between queuing and running.
  if (session_.viewport().destination() != EditorDestination::Edit) return;
  const std::optional<bridge::RecipeContract> contract = session_.contract();
  EditState state = EditState::Sections;
  if (!session_.photoId()) {
    state = EditState::NoPhoto;
  } else if (!contract) {
    state = EditState::Loading;
  }
  QList<InspectorSection> sections;
  if (state == EditState::Sections) sections = inspectorSections(inspectorSectionFacts(session_, *contract), *contract);
  // Stored even when no widget is rebuilt, because a body made later looks its section up here and
  // should start with the current markers.
  sections_ = sections;
  const QList<InspectorSection> shape = sectionShape(sections);
  // State, shape and contract must all match for the widgets to stay. When the contract arrives
  // for an open photo, for example, the state goes from Loading to Sections, the test fails and
  // the content is rebuilt.
  if (editState_ == state && shape == shape_ && contract_ == contract) {
    // Same widgets: only the markers move.
    for (InspectorSectionView *view : sectionViews()) {
      if (const InspectorSection *now = findSection(sections, view->section().kind)) view->setTouched(now->touched);
    }
    for (auto nested = nested_.cbegin(); nested != nested_.cend(); ++nested) {
      const InspectorSection *now = findSection(sections, nested.key());
      if (nested.value() && now) nested.value()->setTouched(now->touched);
    }
    return;
  }
  // A control being dragged is never destroyed under the pointer.
  if (QGuiApplication::mouseButtons() != Qt::NoButton) {
    // The recorded state, shape and contract are still the old ones, so the retry finds the same
    // difference again. Going through scheduleRefresh merges it with a pass already queued, and
    // the wait repeats until no button is held.
    QTimer::singleShot(heldPointerRetryMs, this, &InspectorPanel::scheduleRefresh);
    return;
  }
  // Recorded before building, since makeBody returns null while contract_ is empty.
  editState_ = state;
  shape_ = shape;
  contract_ = contract;
  buildEditContent(state, sections);
}

void InspectorPanel::buildEditContent(EditState state, const QList<InspectorSection> &sections) {
  // The old views live on until install's deferred deletion runs, so their pointers would not be
  // null yet; clearing the lists keeps marker updates and pinning away from them.
  sectionViews_.clear();
  nested_.clear();
  switch (state) {
    case EditState::NoPhoto: {
      QWidget *empty = clearWidget(QStringLiteral("develop.inspector.noPhoto"));
      QVBoxLayout *column = kit::columnOf(empty, QMargins(0, 42, 0, 0), 0);
      column->addWidget(new PanelUnavailableState(QStringLiteral("No adjustments"),
                                                  QStringLiteral("Open a photo to begin editing."),
                                                  QStringLiteral("slider.horizontal.3"), empty));
      column->addStretch(1);
      install(empty);
      return;
    }
    case EditState::Loading: {
      QWidget *loading = clearWidget(QStringLiteral("develop.inspector.loading"));
      QVBoxLayout *column = kit::columnOf(loading, QMargins(14, 14, 14, 14), 14);
      column->addWidget(new InspectorHint(QStringLiteral("Loading adjustments\u2026"), loading));
      column->addStretch(1);
      install(loading);
      return;
    }
    case EditState::Sections: install(makeSections(sections)); return;
  }
}

QWidget *InspectorPanel::makeSections(const QList<InspectorSection> &sections) {
  QWidget *stack = clearWidget(QStringLiteral("develop.inspector.sections"));
  QVBoxLayout *column = kit::columnOf(stack, QMargins(0, 4, 0, 4), 6);
  const QStringList &titles = SectionFolds::sectionTitles();
  for (const InspectorSection &section : sections) {
    InspectorSectionView::Actions actions;
    actions.expanded = folds_->binding(section.storageKey, section.initiallyExpanded);
    // The section is captured by value, as the list being walked does not outlive the rebuild.
    // Without a reset group no reset action is set.
    if (section.resetGroup) actions.onReset = [this, section] { resetSection(session_, section); };
    actions.onSolo = [this, titles, key = section.storageKey] { folds_->solo(titles, key); };
    actions.onExpandAll = [this, titles] { folds_->solo(titles, std::nullopt); };
    // Captures the kind alone and finds the section when called, so a body made long after the
    // header gets current data. It is null if the section is no longer listed.
    actions.makeBody = [this, kind = section.kind]() -> QWidget * {
      const InspectorSection *now = findSection(sections_, kind);
      return now ? makeBody(*now) : nullptr;
    };
    auto *view = new InspectorSectionView(section, std::move(actions), stack);
    sectionViews_.append(view);
    column->addWidget(view);
  }
  column->addWidget(makeFooter());
  column->addStretch(1);
  return stack;
}

QWidget *InspectorPanel::makeBody(const InspectorSection &section) {
  // A change of destination empties contract_ while the old widgets still await deletion; a body
  // asked for in that time is not made.
  if (!contract_) return nullptr;
  const bool filmStock = section.kind == InspectorSectionKind::Effects && isFilmStockActive(session_);
  QWidget *own = makeSectionContent(section.kind, session_, *contract_, filmStock);
  if (section.nested.isEmpty()) return own;
  QWidget *body = clearWidget(QString());
  QVBoxLayout *column = kit::columnOf(body, {}, 6);
  if (own) column->addWidget(own);
  for (const InspectorSection &nested : section.nested) {
    kit::CollapsibleSection::Options options;
    options.systemImage = sectionSymbol(nested.title);
    options.initiallyExpanded = false;
    options.touched = nested.touched;
    if (nested.resetGroup) options.onReset = [this, nested] { resetSection(session_, nested); };
    // The callback leads back into this method, so nested sections may hold nested sections of
    // their own. It holds a copy of the section, since the loop's reference belongs to the
    // caller's list.
    auto *lazy = new LazyBody([this, nested] { return makeBody(nested); }, {});
    auto *fold = new kit::CollapsibleSection(nested.title, lazy, std::move(options), body);
    fold->setObjectName(nested.id);
    // Inserting replaces an earlier entry of the same kind, so after a parent's body is made
    // again, nestedSection and the marker updates reach the new fold.
    nested_.insert(nested.kind, fold);
    column->addWidget(fold);
  }
  return body;
}

QWidget *InspectorPanel::makeFooter() {
  QWidget *footer = clearWidget(QStringLiteral("develop.inspector.footer"));
  QVBoxLayout *column = kit::columnOf(footer, QMargins(0, 8, 0, 0), 14);
  auto *divider = new QWidget(footer);
  divider->setFixedHeight(1);
  QPalette line = divider->palette();
  line.setColor(QPalette::Window, kit::withOpacity(Qt::white, Theme::hairlineOpacity));
  divider->setPalette(line);
  // A plain widget paints its palette's Window colour only with auto-fill on; without this the
  // line would not show.
  divider->setAutoFillBackground(true);
  column->addWidget(divider);
  auto *reset = new QPushButton(QStringLiteral("Reset Edit"), footer);
  reset->setObjectName(QStringLiteral("develop.inspector.resetEdit"));
  reset->setFlat(true);
  reset->setCursor(Qt::PointingHandCursor);
  reset->setFont(Theme::footnote());
  reset->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }")
                           .arg(Theme::textTertiary().name(QColor::HexArgb)));
  reset->setToolTip(
      QStringLiteral("Reset Edit adjustments, curves, LUT, stamp & white balance \u2014 keeps Crop & Masks. Reset "
                     "everything via Develop \u25b8 Reset All Settings (") +
      shell::shortcutLabel(QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_R)) + QStringLiteral(")."));
  connect(reset, &QPushButton::clicked, this, [this] { session_.resetEdit(); });
  resetEdit_ = reset;
  column->addWidget(reset, 0, Qt::AlignLeft);
  return footer;
}

void InspectorPanel::install(QWidget *content) {
  // Taking the widget out first keeps setWidget from deleting it on the spot. Deletion waits for
  // the event loop, so a control whose own click led here outlives its handler.
  if (QWidget *old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  scroll_->setWidget(content);
  // The filter belongs to the widget, not the scroll area, so each new content needs it for
  // pinHeaders to follow layout changes.
  content->installEventFilter(this);
  pinHeaders();
}

void InspectorPanel::pinHeaders() {
  const int top = scroll_->verticalScrollBar()->value();
  // Passes how far the view has scrolled past the section's top. Scrolled to 300, a section at 200
  // gets 100 and one at 450 gets -150, so pinHeader must accept negative values. The sections are
  // direct children of the content, which puts y() in scroll coordinates.
  for (InspectorSectionView *view : sectionViews()) view->pinHeader(top - view->y());
}

bool InspectorPanel::eventFilter(QObject *watched, QEvent *event) {
  // A filter runs before the widget handles the event, so the sections may still be at their old
  // places; the zero timer pins once this event is done. The event itself is passed on.
  if (watched == content() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    QTimer::singleShot(0, this, &InspectorPanel::pinHeaders);
  return QWidget::eventFilter(watched, event);
}

void InspectorPanel::onReveal() {
  const int nonce = session_.viewport().revealNonce();
  // Comparing nonces instead of group names lets the same group be revealed twice in a row, while
  // a signal without a new request is ignored. A request without a group still uses up its nonce.
  if (nonce == revealNonce_) return;
  revealNonce_ = nonce;
  const std::optional<QString> group = session_.viewport().revealGroup();
  if (!group) return;
  // Next turn: the sections the requester opened exist by then.
  QTimer::singleShot(0, this, [this, group = *group] { reveal(group); });
}

void InspectorPanel::reveal(const QString &group) {
  QWidget *stack = content();
  if (!stack) return;
  // Headers are found by object name at any depth, so group "light" would need a widget named
  // "grp-light". A missing header, or one hidden within the content, leaves the scroll position
  // alone.
  QWidget *anchor = stack->findChild<QWidget *>(QStringLiteral("grp-") + group);
  if (!anchor || !anchor->isVisibleTo(stack)) return;
  // A pinned header's place is its section's top.
  QWidget *place = qobject_cast<InspectorSectionView *>(anchor->parentWidget()) ? anchor->parentWidget() : anchor;
  QScrollBar *bar = scroll_->verticalScrollBar();
  // A position inside the content equals the scroll value that brings it to the top, up to the
  // bar's range. With a maximum of 500, a header at 800 stops the scroll at 500 and shows below
  // the top.
  const int target = std::clamp(place->mapTo(stack, QPoint(0, 0)).y(), bar->minimum(), bar->maximum());
  // Two running animations would both write the bar's value. Stopping the old one also deletes it,
  // and the new one starts from wherever the bar then stands.
  if (revealScroll_) revealScroll_->stop();
  const std::optional<kit::MotionSpec> motion = kit::Motion::reveal();
  if (!motion || motion->durationMs <= 0) {
    bar->setValue(target);
    return;
  }
  auto *animation = new QVariantAnimation(this);
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  animation->setDuration(motion->durationMs);
  animation->setEasingCurve(motion->easing);
  connect(animation, &QVariantAnimation::valueChanged, bar,
          [bar](const QVariant &value) { bar->setValue(value.toInt()); });
  revealScroll_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vornel::develop
