/*
 * Builds the toolbar once in the constructor and afterwards only changes the state of its items.
 * addItem wraps each widget in a QWidgetAction, and those actions are what updateItems shows,
 * hides and enables. Clicks go to the store or its session, never straight to another item; the
 * signals that come back make updateItems work everything out again from the current state. Export
 * takes a separate path, since its state comes from the selection: scheduleExportUpdate defers the
 * work to updateExport.
 */
#include "workspace/views/workspace_toolbar.h"

#include "library/add_folder_panel.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "kit/gui/symbol_icon.h"
#include "library/folder_model.h"
#include "workspace/toolbar_identifiers.h"
#include "workspace/toolbar_texts.h"
#include "workspace/views/before_toolbar_button.h"
#include "workspace/views/document_identity_label.h"
#include "workspace/views/module_switcher.h"
#include "workspace/views/zoom_toolbar_control.h"

#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace vornel::workspace {

using library::CullFlag;
using shell::WorkspaceModule;

namespace {

// A width of 0 sets no fixed width, which leaves an Expanding spacer free to take the remaining
// room; 12 pins it to 12 pixels whatever the policy. The widget has no parent here because addItem
// hands it to an action.
QWidget *spacer(QSizePolicy::Policy horizontal, int width) {
  auto *widget = new QWidget;
  widget->setSizePolicy(horizontal, QSizePolicy::Preferred);
  widget->setFixedHeight(1);
  if (width > 0) widget->setFixedWidth(width);
  return widget;
}

// The text is drawn only where the button's style asks for it, as on Flag; the accessible name
// gives it to screen readers in either case.
void dress(QToolButton *button, const QString &objectName, const QString &label, const QString &symbol,
           const QString &help) {
  button->setObjectName(objectName);
  button->setText(label);
  button->setAccessibleName(label);
  button->setIcon(kit::symbolIcon(symbol));
  button->setToolTip(help);
  button->setAutoRaise(true);
}

}  // namespace

// The order of the addItem calls is the order on screen. Both update methods use the item pointers
// without a check, so they run only after every item has been made.
WorkspaceToolbar::WorkspaceToolbar(library::LibraryStore &store,
                                   std::shared_ptr<library::AddFolderPanel> addFolderPanel, QWidget *parent)
    : QToolBar(parent), store_(store), addFolderPanel_(std::move(addFolderPanel)) {
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonIconOnly);
  session::EditSession &session = store_.session();

  addItem(new ModuleSwitcher(store_), ToolbarIdentifiers::workspaceSwitcher);
  // The gaps are listed as Develop-only along with the items they separate; otherwise they would
  // leave empty space in the other modules.
  developOnly_.append(addItem(spacer(QSizePolicy::Fixed, fixedSpacerWidth)));
  auto *identity = new DocumentIdentityLabel(session);
  identity->setObjectName(ToolbarAccessibilityIdentifiers::documentIdentity);
  developOnly_.append(addItem(identity, ToolbarIdentifiers::documentIdentity));
  developOnly_.append(addItem(spacer(QSizePolicy::Fixed, fixedSpacerWidth)));
  auto *zoom = new ZoomToolbarControl(session);
  zoom->setObjectName(ToolbarAccessibilityIdentifiers::zoom);
  zoom_ = addItem(zoom, ToolbarIdentifiers::zoom);
  developOnly_.append(zoom_);
  auto *busy = new QProgressBar;
  // An equal minimum and maximum makes Qt draw an indeterminate bar, as no render progress is
  // known here.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedSize(60, 6);
  // Kept out of developOnly_, because being in Develop is not enough to show it: a render must be
  // running too.
  progress_ = addItem(busy);
  // Takes all spare width and so pushes what follows to the trailing edge. It stays visible in
  // every module, or Export would slide left outside Develop.
  addItem(spacer(QSizePolicy::Expanding, 0));

  auto *addFolder = new QToolButton;
  dress(addFolder, QStringLiteral("workspace.toolbar.add-folder"), QStringLiteral("Add Folder"),
        QStringLiteral("folder.badge.plus"), QStringLiteral("Add a folder to the library"));
  connect(addFolder, &QToolButton::clicked, this, [this] { store_.folders().presentAddRootPanel(*addFolderPanel_); });
  addFolder_ = addItem(addFolder);

  auto *before = new BeforeToolbarButton(session);
  dress(before, ToolbarAccessibilityIdentifiers::before, QStringLiteral("Before"), QStringLiteral("eye"),
        QStringLiteral("Show Before; press and hold for a temporary preview (\\)"));
  before_ = addItem(before);
  developOnly_.append(before_);
  auto *split = new QToolButton;
  dress(split, ToolbarAccessibilityIdentifiers::split, QStringLiteral("Split"),
        QStringLiteral("rectangle.righthalf.inset.filled"), QStringLiteral("Before / after split (Y)"));
  connect(split, &QToolButton::clicked, this, [this] { store_.session().toggleSplit(); });
  split_ = addItem(split);
  developOnly_.append(split_);
  auto *flag = new QToolButton;
  dress(flag, ToolbarAccessibilityIdentifiers::flag, QStringLiteral("Flag"), QStringLiteral("flag"),
        QStringLiteral("Flag photo"));
  flag->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // A click opens the menu at once, so the button needs no click handler of its own.
  flag->setPopupMode(QToolButton::InstantPopup);
  // setMenu does not take ownership; the button as parent is what deletes the menu.
  auto *flags = new QMenu(flag);
  const std::array<std::tuple<QString, QString, CullFlag>, 3> items{{
      {QStringLiteral("Pick"), QStringLiteral("flag.fill"), CullFlag::pick},
      {QStringLiteral("Reject"), QStringLiteral("xmark.circle"), CullFlag::reject},
      {QStringLiteral("Unflag"), QStringLiteral("flag.slash"), CullFlag::none},
  }};
  // Inside the loop, flag is the cull value and hides the button of the same name. The capture
  // copies it, since the table is gone by the time an entry is chosen.
  for (const auto &[title, symbol, flag] : items)
    flags->addAction(kit::symbolIcon(symbol), title, this,
                     [this, flag = flag] { store_.setCullForContext(std::nullopt, flag); });
  flag->setMenu(flags);
  flag_ = addItem(flag);
  developOnly_.append(flag_);
  export_ = new QToolButton;
  // The help is left empty because updateExport sets it.
  dress(export_, ToolbarAccessibilityIdentifiers::exportButton, QStringLiteral("Export"),
        QStringLiteral("square.and.arrow.up"), {});
  connect(export_, &QToolButton::clicked, this, [this] { store_.presentExport(); });
  // Nothing may follow Export: it anchors the trailing edge.
  exportAction_ = addItem(export_);

  connect(&store_, &library::LibraryStore::moduleChanged, this, &WorkspaceToolbar::updateItems);
  connect(&store_.folders(), &library::FolderModel::rootsChanged, this, &WorkspaceToolbar::updateItems);
  connect(&session, &session::EditSession::isRenderingChanged, this, &WorkspaceToolbar::updateItems);
  connect(&session, &session::EditSession::photoIdChanged, this, &WorkspaceToolbar::updateItems);
  connect(&session.viewport(), &session::ViewportState::destinationChanged, this, &WorkspaceToolbar::updateItems);
  // Both signals share one list, so they must have the same signature; one with other parameters
  // needs its own connect.
  for (auto signal : {&library::LibraryStore::moduleChanged, &library::LibraryStore::gridSelectionsChanged})
    connect(&store_, signal, this, &WorkspaceToolbar::scheduleExportUpdate);
  connect(&session, &session::EditSession::photoIdChanged, this, &WorkspaceToolbar::scheduleExportUpdate);
  // No signal has come yet, so the first state is set by hand. Export is updated directly rather
  // than scheduled, to be right before the event loop turns.
  updateItems();
  updateExport();
}

// The action belongs to the toolbar and takes ownership of the widget. Keep the returned action to
// hide the item later: a toolbar lays out by its actions' visibility, so hiding the widget itself
// does not do it. The identifier names the action, not the widget.
QWidgetAction *WorkspaceToolbar::addItem(QWidget *widget, const QString &identifier) {
  auto *action = new QWidgetAction(this);
  if (!identifier.isEmpty()) action->setObjectName(identifier);
  action->setDefaultWidget(widget);
  addAction(action);
  return action;
}

// Reads everything afresh, so it may be called at any time and in any order. Any new condition
// used here needs its change signal connected in the constructor.
void WorkspaceToolbar::updateItems() {
  const bool develop = store_.module() == WorkspaceModule::Develop;
  const session::EditSession &session = store_.session();
  for (QWidgetAction *action : std::as_const(developOnly_)) action->setVisible(develop);
  progress_->setVisible(develop && session.isRendering());
  // Hidden in Develop even when the library has no roots.
  addFolder_->setVisible(!develop && !store_.folders().hasRoots());
  const bool open = session.photoId().has_value();
  zoom_->setEnabled(open);
  // Before follows the session's own answer on comparing, not merely whether a photo is open.
  before_->setEnabled(session.compareAvailable());
  split_->setEnabled(open);
  flag_->setEnabled(open);
}

// Selection changes come in bursts (select all, a drag over the grid): the
// help text is worked out once per event-loop turn.
void WorkspaceToolbar::scheduleExportUpdate() {
  // With 500 selection signals in one turn, the first starts the timer and the other 499 return
  // here, giving one update.
  if (exportUpdatePending_) return;
  exportUpdatePending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the update, so that a change signalled during it can schedule another.
    exportUpdatePending_ = false;
    updateExport();
  });
}

// Without a target the button is disabled, but the help text is still set, from the empty target.
void WorkspaceToolbar::updateExport() {
  const auto target = exportTargetSummary(store_);
  exportAction_->setEnabled(target.has_value());
  export_->setToolTip(exportHelpText(target));
}

}  // namespace vornel::workspace
