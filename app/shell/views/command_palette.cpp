/*
 * Lists the commands of a menu bar, filters them by the typed words and runs the chosen one.
 * Showing the palette fills commands_ from the menus; showResults narrows that to results_ and
 * builds one list row per entry in the same order, so a row number is also an index into results_.
 * A click or Return leads to perform, which queues the action and closes the palette. The values
 * held in keptFocus_ last from showing to hiding, and longer if a command is waiting to run.
 */
#include "shell/views/command_palette.h"

#include "kit/views/theme.h"
#include "kit/views/themed_label.h"
#include "kit/gui/symbol_icon.h"
#include "shell/models/focus_context.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace vornel::shell {
namespace {

const QString pathSeparator = QStringLiteral(" › ");

void visit(const QMenu &menu, const QStringList &path, QList<PaletteCommand> &commands) {
  // A submenu is not listed itself but adds its title to the path of what it holds: a command in
  // Proof under View carries "View › Proof".
  for (QAction *action : menu.actions()) {
    if (action->isSeparator()) continue;
    const QString title = action->text();
    // Compared with the exact titles, ellipsis included, so renaming the palette's menu item means
    // changing it here or the palette lists itself. The test comes before the submenu branch, so a
    // "Services" submenu is left out with everything in it.
    if (title == QStringLiteral("Command Palette…") || title == QLatin1String("Services")) continue;
    if (const QMenu *submenu = action->menu()) {
      visit(*submenu, path + QStringList{submenu->title()}, commands);
    } else if (action->isVisible()) {
      commands.append({action, path.join(pathSeparator)});
    }
  }
}

QWidget *row(const PaletteCommand &command) {
  auto *row = new QWidget;
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(10, 4, 10, 4);
  line->setSpacing(10);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(kit::themedLabel(command.title(), kit::Theme::label(), kit::Theme::textPrimary(), row));
  texts->addWidget(kit::themedLabel(command.path, kit::Theme::caption(), kit::Theme::textSecondary(), row));
  line->addLayout(texts);
  line->addStretch(1);
  if (const QString shortcut = command.shortcut(); !shortcut.isEmpty()) {
    line->addWidget(kit::themedLabel(shortcut, kit::Theme::captionMono(), kit::Theme::textSecondary(), row));
  }
  // Read when the row is built; perform checks the action again, since its state may have changed
  // by then.
  row->setEnabled(command.action->isEnabled());
  row->setToolTip(command.path);
  return row;
}

}  // namespace

QList<PaletteCommand> CommandPalette::snapshot(const QMenuBar *bar) {
  QList<PaletteCommand> commands;
  if (!bar) return commands;
  for (QAction *top : bar->actions()) {
    const QMenu *menu = top->menu();
    // An action placed directly on the bar has no menu and is passed over. The title has to match
    // the one installApplicationMenu gives its menu.
    if (!menu || menu->title() == QLatin1String("Vornel")) continue;
    visit(*menu, {menu->title()}, commands);
  }
  return commands;
}

CommandPalette::CommandPalette(MenuBarSource menuBar, std::function<void()> refreshMenus, FocusContext &focus,
                               QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      menuBar_(std::move(menuBar)),
      refreshMenus_(std::move(refreshMenus)),
      focus_(focus) {
  setObjectName(QStringLiteral("command-palette"));
  setFixedSize(560, 420);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("command-palette.search"));
  search_->setPlaceholderText(QStringLiteral("Search commands"));
  search_->setAccessibleName(QStringLiteral("Search commands"));
  search_->setFont(kit::Theme::prompt());
  search_->setFrame(false);
  search_->setTextMargins(14, 14, 14, 14);
  search_->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(kit::Theme::textPrimary().name()));
  column->addWidget(search_);
  auto *divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("command-palette.results"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setStyleSheet(QStringLiteral("background: transparent;"));
  column->addWidget(list_, 1);

  // Takes the same stretch as the list, because showResults shows one of the two and hides the
  // other.
  empty_ = new QWidget(this);
  auto *emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->addStretch(1);
  auto *glass = new QLabel(empty_);
  glass->setPixmap(kit::symbolIcon(QStringLiteral("magnifyingglass"), kit::Theme::textTertiary()).pixmap(32, 32));
  emptyColumn->addWidget(glass, 0, Qt::AlignHCenter);
  auto *nothing = kit::themedLabel(QStringLiteral("No matching commands"), kit::Theme::title(),
                                   kit::Theme::textSecondary(), empty_);
  nothing->setObjectName(QStringLiteral("command-palette.empty"));
  emptyColumn->addWidget(nothing, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  column->addWidget(empty_, 1);

  connect(search_, &QLineEdit::textChanged, this, &CommandPalette::showResults);
  connect(search_, &QLineEdit::returnPressed, this, &CommandPalette::performCurrent);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
    const int index = list_->row(item);
    if (index >= 0 && index < results_.size()) perform(results_[index]);
  });
}

void CommandPalette::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Before the main window, losing the activation to the palette, withdraws
  // its values.
  keptFocus_ = focus_.keep();
  // Comes before the snapshot, which leaves out hidden actions, and before the rows, which read
  // whether an action is enabled. In the other order both would show the menus' earlier state.
  if (refreshMenus_) refreshMenus_();
  commands_ = snapshot(menuBar_ ? menuBar_() : nullptr);
  // Called directly because the search text may be the same as before, and then textChanged is not
  // emitted.
  showResults();
  search_->setFocus();
}

void CommandPalette::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Gives up the palette's own hold on the values. A command queued by perform has its own copy of
  // the pointer.
  keptFocus_.reset();
}

void CommandPalette::showResults() {
  results_ = paletteResults(commands_, search_->text());
  // Deletes the old items together with their row widgets, which the list owns once setItemWidget
  // has taken them.
  list_->clear();
  for (const PaletteCommand &command : results_) {
    auto *item = new QListWidgetItem(list_);
    QWidget *widget = row(command);
    // The list does not size an item by the widget placed on it, so the height has to be passed
    // on.
    item->setSizeHint(widget->sizeHint());
    list_->setItemWidget(item, widget);
  }
  // Makes the first match current, so Return works right after typing.
  if (!results_.isEmpty()) list_->setCurrentRow(0);
  list_->setVisible(!results_.isEmpty());
  empty_->setVisible(results_.isEmpty());
}

void CommandPalette::performCurrent() {
  // The current row is -1 when no row is selected; Return then runs the first result, or nothing
  // if the list is empty.
  const int index = list_->currentRow();
  if (index >= 0 && index < results_.size()) {
    perform(results_[index]);
  } else if (!results_.isEmpty()) {
    perform(results_.first());
  }
}

void CommandPalette::perform(const PaletteCommand &command) {
  QAction *action = command.action;
  if (!action || !action->isEnabled()) return;
  // After the palette is gone, so the command acts on the window it was
  // opened over, whose values are kept until it ran.
  QTimer::singleShot(0, action, [action, kept = keptFocus_] { action->trigger(); });
  // Happens before the queued trigger, which waits for the event loop. Hiding resets keptFocus_,
  // but the copy in the lambda holds the values until the action has run. The action is also the
  // timer's context, so the call is dropped if the action is destroyed first.
  close();
}

void CommandPalette::keyPressEvent(QKeyEvent *event) {
  // A line edit leaves Escape unhandled, so the key arrives here from the search field as well.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CommandPalette::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The half-pixel inset centres the one-pixel outline on whole pixels: at a width of 560 the path
  // runs from 0.5 to 559.5, and the line is not cut off at the edge.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kit::Theme::radiusLg, kit::Theme::radiusLg);
  // Filled before the outline is drawn, so the panel colour does not cover the hairline.
  painter.fillPath(shape, kit::Theme::panel());
  painter.setPen(kit::withOpacity(Qt::white, kit::Theme::hairlineOpacity));
  painter.drawPath(shape);
}

}  // namespace vornel::shell
