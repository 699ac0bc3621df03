/*
 * Lists the session's edit history, newest step first, as rows that can be clicked, expanded or
 * right-clicked. The session's two history signals mark the section stale and post one rebuild,
 * which throws away the rows and makes new ones; a hidden section waits until it is shown. A row
 * keeps no link to the session: it calls the actions it was given, and these name the step by id.
 * What must outlive a row, namely which steps are expanded and the computed changes, is kept in
 * the section.
 */
#include "develop/views/history_section.h"

#include "develop/develop_panel_dialogs.h"
#include "kit/views/themed_label.h"
#include "kit/views/buttons.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornel::develop {

using kit::Theme;

namespace {

// The step's dot and text, coloured by its place in the history; clicks
// anywhere on it, with the modifiers held at the time.
class StepButton : public QAbstractButton {
 public:
  StepButton(const QString &text, StepPosition position, std::function<void(Qt::KeyboardModifiers)> activate,
             QWidget *parent)
      : QAbstractButton(parent), position_(position), activate_(std::move(activate)) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The height follows the caption font, while the width is only a wish, since the button expands
  // along the row.
  QSize sizeHint() const override { return {160, QFontMetrics(Theme::caption()).height() + 2}; }
  // The text elides, so the sidebar's narrowest width still fits the row.
  QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor dot = position_ == StepPosition::Current ? Theme::accent()
                       : position_ == StepPosition::Past  ? Theme::textTertiary()
                                                          : Theme::textDisabled();
    const QColor ink = position_ == StepPosition::Current ? Theme::accent()
                       : position_ == StepPosition::Past  ? Theme::textSecondary()
                                                          : Theme::textDisabled();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // The dot is 5 wide and centred in the height: at a height of 18 it starts at (18 - 5) / 2 =
    // 6.5. The text starts at 13, leaving a gap of 8.
    painter.drawEllipse(QRectF(0, (height() - 5) / 2.0, 5, 5));
    painter.setFont(Theme::caption());
    painter.setPen(ink);
    const QRectF textRect(13, 0, width() - 13, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
  }
  void mouseReleaseEvent(QMouseEvent *event) override {
    // The position is tested before the base class handles the release, since that may run click
    // handlers. The step has its own callback because the clicked signal carries no modifiers.
    const bool inside = rect().contains(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    // Activation comes last, as it can change the history and so lead to this row being replaced.
    if (inside && event->button() == Qt::LeftButton) activate_(event->modifiers());
  }

 private:
  StepPosition position_;
  std::function<void(Qt::KeyboardModifiers)> activate_;
};

// The row's header, highlighted while its step is current.
class RowHeader : public QWidget {
 public:
  RowHeader(bool current, QWidget *parent) : QWidget(parent), current_(current) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    if (!current_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, Theme::accentSoft());
  }

 private:
  bool current_;
};

QString tooltipFor(const bridge::HistoryStep &step, StepPosition position) {
  switch (position) {
    case StepPosition::Current: return QStringLiteral("Current state");
    case StepPosition::Past:
      return QStringLiteral("Jump back to “") + step.label() + QStringLiteral("” · Alt-click to discard later history");
    case StepPosition::Future: return QStringLiteral("Redo to “") + step.label() + QStringLiteral("”");
  }
  // Reached only by a value outside the three positions; the switch itself returns for each of
  // them.
  return {};
}

}  // namespace

// ---- the row ----

HistoryRow::HistoryRow(const bridge::HistoryStep &step, StepPosition position,
                       const QList<bridge::HistoryChange> &changes, bool expanded, Actions actions, QWidget *parent)
    : QWidget(parent),
      stepId_(step.id()),
      position_(position),
      stepText_(step.detail ? step.label() + QLatin1Char(' ') + *step.detail : step.label()),
      actions_(std::move(actions)) {
  auto *header = new RowHeader(position == StepPosition::Current, this);
  // The button passes on only the modifiers; activate decides what they mean for this row's
  // position.
  stepButton_ = new StepButton(
      stepText_, position, [this](Qt::KeyboardModifiers modifiers) { activate(modifiers); }, header);
  auto *headerLayout = new QHBoxLayout(header);
  headerLayout->setContentsMargins(8, 4, 8, 4);
  headerLayout->setSpacing(4);
  headerLayout->addWidget(stepButton_, 1);
  // A step without changes has nothing to disclose, so it gets no chevron and its expanded flag
  // has no effect.
  if (!changes.isEmpty()) {
    auto *chevron = new kit::SymbolButton(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                          Theme::micro(), Theme::textTertiary(), QSize(14, 14), header);
    chevron->setToolTip(QStringLiteral("Show exact changes"));
    chevron->setAccessibleName(QStringLiteral("Show exact changes"));
    // The chevron's direction is fixed when the row is made, so toggling relies on the section
    // building a new row.
    connect(chevron, &QAbstractButton::clicked, this, [this] { actions_.toggleExpanded(); });
    headerLayout->addWidget(chevron);
    disclosure_ = chevron;
  }

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(header);
  if (expanded && !changes.isEmpty()) {
    auto *list = new QWidget(this);
    auto *lines = new QVBoxLayout(list);
    // The left margin of 21 is the header's margin of 8 plus the 13 at which the step's text
    // starts, so the changes line up under that text.
    lines->setContentsMargins(21, 0, 8, 4);
    lines->setSpacing(3);
    // One line per change, in the session's order: two changes may share a
    // label ("Red Hue" of two panels) and each keeps its own line.
    for (const bridge::HistoryChange &change : changes) {
      auto *line = new QWidget(list);
      auto *lineLayout = new QHBoxLayout(line);
      lineLayout->setContentsMargins(0, 0, 0, 0);
      lineLayout->setSpacing(4);
      lineLayout->addWidget(kit::themedLabel(change.label, Theme::micro(), Theme::textSecondary(), line));
      lineLayout->addStretch(1);
      lineLayout->addWidget(kit::themedLabel(change.before + QStringLiteral(" → ") + change.after, Theme::micro(),
                                             Theme::textTertiary(), line));
      lines->addWidget(line);
      changeRows_.append(line);
    }
    column->addWidget(list);
  }
  setToolTip(tooltipFor(step, position));
}

QStringList HistoryRow::changeLines() const {
  QStringList out;
  for (QWidget *line : changeRows_) {
    // Relies on each line having two labels as direct children, the name made before the values. A
    // third label or another order would change the result, which reads like "Red Hue  0 → 12".
    const QList<QLabel *> labels = line->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    out.append(labels.value(0)->text() + QStringLiteral("  ") + labels.value(1)->text());
  }
  return out;
}

std::unique_ptr<QMenu> HistoryRow::makeContextMenu() {
  auto menu = std::make_unique<QMenu>(this);
  QAction *jump = menu->addAction(
      position_ == StepPosition::Future ? QStringLiteral("Redo to This Step") : QStringLiteral("Jump to This Step"),
      this, [this] { actions_.jump(); });
  // On the current step the jump stays in the menu but greyed out, while saving a version is still
  // offered there.
  jump->setEnabled(position_ != StepPosition::Current);
  // Discarding is offered only for past steps, the same rule activate applies to an Alt-click.
  if (position_ == StepPosition::Past)
    menu->addAction(QStringLiteral("Discard Later History"), this, [this] { actions_.discardLater(); });
  menu->addSeparator();
  menu->addAction(QStringLiteral("Jump Here and Save Version…"), this, [this] { actions_.jumpAndSaveVersion(); });
  return menu;
}

void HistoryRow::activate(Qt::KeyboardModifiers modifiers) {
  // Alt counts only on a past step. On the current or a future one it is ignored and the click is
  // an ordinary jump.
  if ((modifiers & Qt::AltModifier) && position_ == StepPosition::Past)
    actions_.discardLater();
  else
    actions_.jump();
}

void HistoryRow::contextMenuEvent(QContextMenuEvent *event) { makeContextMenu()->exec(event->globalPos()); }

// ---- the section ----

HistorySection::HistorySection(session::EditSession &session, DevelopPanelDialogs &dialogs,
                               std::function<void()> promptForVersionName, QWidget *parent)
    : QWidget(parent), session_(session), dialogs_(dialogs), promptForVersionName_(std::move(promptForVersionName)) {
  setObjectName(QStringLiteral("historySection"));
  emptyLine_ = kit::themedLabel(QStringLiteral("Meaningful edit operations will appear here."), Theme::footnote(),
                                Theme::textTertiary(), this);
  emptyLine_->setWordWrap(true);
  list_ = new QWidget(this);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(2);
  limitLine_ = kit::themedLabel(QString(), Theme::footnote(), Theme::textDisabled(), this);
  limitLine_->setWordWrap(true);
  clearRow_ = new QWidget(this);
  clearButton_ = new QPushButton(QStringLiteral("Clear History…"), clearRow_);
  clearButton_->setFlat(true);
  clearButton_->setFont(Theme::footnote());
  QPalette palette = clearButton_->palette();
  palette.setColor(QPalette::ButtonText, Theme::textTertiary());
  clearButton_->setPalette(palette);
  auto *clearLayout = new QHBoxLayout(clearRow_);
  clearLayout->setContentsMargins(0, 0, 0, 0);
  clearLayout->addStretch(1);
  clearLayout->addWidget(clearButton_);
  connect(clearButton_, &QPushButton::clicked, this, &HistorySection::confirmClear);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addWidget(emptyLine_);
  layout->addWidget(list_);
  layout->addWidget(limitLine_);
  layout->addWidget(clearRow_);

  // One action may move both the list and the index; scheduleRebuild folds the two signals into a
  // single rebuild.
  connect(&session_, &session::EditSession::historyChanged, this, &HistorySection::scheduleRebuild);
  connect(&session_, &session::EditSession::historyIndexChanged, this, &HistorySection::scheduleRebuild);
  // The first fill is direct: the section is not visible yet, so scheduleRebuild would only mark
  // it stale.
  rebuild();
}

void HistorySection::scheduleRebuild() {
  // Marked before the early return, so a change that arrives while the section is hidden, or while
  // a rebuild is already posted, is not lost.
  stale_ = true;
  if (rebuildPosted_ || !isVisible()) return;
  rebuildPosted_ = true;
  // The queued call runs on a later turn of the event loop, after the signal's sender has
  // finished. With this as its context, it is dropped if the section is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        rebuildPosted_ = false;
        // Both conditions are tested again because things may have moved on: showEvent or
        // toggleExpanded may have rebuilt already, or the section may have been hidden, in which
        // case it stays stale for the next show.
        if (stale_ && isVisible()) rebuild();
      },
      Qt::QueuedConnection);
}

void HistorySection::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (stale_) rebuild();
}

QList<HistoryRow *> HistorySection::rows() const {
  // Reads the layout instead of the child widgets, because replaced rows remain children until
  // their deferred deletion.
  QList<HistoryRow *> out;
  for (int i = 0; i < listLayout_->count(); ++i)
    if (auto *row = qobject_cast<HistoryRow *>(listLayout_->itemAt(i)->widget())) out.append(row);
  return out;
}

const QList<bridge::HistoryChange> &HistorySection::changesAt(int index) {
  const QList<bridge::HistoryStep> &history = session_.history();
  // A step's changes depend on the step before it, so the key joins both ids: step b after a is
  // "a/b", and the first step is "/a". If a different step comes to precede b, the key differs and
  // the changes are computed afresh.
  const QString key = (index > 0 ? history[index - 1].id() : QString()) + QLatin1Char('/') + history[index].id();
  auto found = changes_.find(key);
  if (found == changes_.end()) found = changes_.insert(key, session_.historyChanges(index));
  // The reference points into the cache, so use it before another call can insert; a row reads it
  // only in its constructor.
  return *found;
}

void HistorySection::toggleExpanded(const QString &stepId) {
  // remove reports whether the id was there, so a failed removal means the step was closed and is
  // now opened.
  if (!expanded_.remove(stepId)) expanded_.insert(stepId);
  rebuild();
}

void HistorySection::rebuild() {
  stale_ = false;
  const QList<bridge::HistoryStep> &history = session_.history();
  const int count = int(history.size());
  // A single step counts as nothing to list: the empty line shows, and clearing is offered from
  // the second step on.
  const bool listed = count > 1;
  emptyLine_->setVisible(!listed);
  list_->setVisible(listed);
  clearRow_->setVisible(listed);
  limitLine_->setVisible(count > maxRows);
  limitLine_->setText(QStringLiteral("Showing the %1 most recent of %2 operations.").arg(maxRows).arg(count));

  while (QLayoutItem *item = listLayout_->takeAt(0)) {
    if (QWidget *row = item->widget()) {
      // A row may be rebuilding from inside its own click: it goes later.
      row->hide();
      row->deleteLater();
    }
    delete item;
  }
  // The old rows are taken down before this return, so a history that shrinks to one step leaves
  // none behind.
  if (!listed) return;
  const int current = session_.historyIndex();
  // Runs from the newest step back and stops at the limit: with 5 steps and a limit of 3 it would
  // visit 4, 3 and 2. The max keeps a short history from going below index 0.
  for (int i = count - 1; i >= std::max(0, count - maxRows); --i) {
    const bridge::HistoryStep &step = history[i];
    const StepPosition position = i == current  ? StepPosition::Current
                                  : i < current ? StepPosition::Past
                                                : StepPosition::Future;
    // The actions capture a copy of the id, not the index or the reference, since the history may
    // have changed by the time they run.
    const QString id = step.id();
    auto *row = new HistoryRow(
        step, position, changesAt(i), expanded_.contains(id),
        HistoryRow::Actions{[this, id] { session_.jumpToHistory(id); }, [this, id] { session_.discardHistory(id); },
                            [this, id] {
                              // The jump comes first, so the name is asked for once the session
                              // has been sent to that step.
                              session_.jumpToHistory(id);
                              promptForVersionName_();
                            },
                            [this, id] { toggleExpanded(id); }},
        list_);
    listLayout_->addWidget(row);
  }
}

void HistorySection::confirmClear() {
  // Declining leaves the history as it is. The rows are not touched here, since the section
  // follows the session's history signals.
  if (dialogs_.confirm(QStringLiteral("Clear History?"),
                       QStringLiteral("This removes the history list without changing the current edit. This cannot "
                                      "be undone."),
                       QStringLiteral("Clear History")))
    session_.clearHistory();
}

}  // namespace vornel::develop
