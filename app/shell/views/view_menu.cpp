/*
 * Builds a window's View menu and keeps its entries in step with what they show. installViewMenu
 * calls one builder per section, in menu order; a builder makes the actions and binds them to a
 * rule for when they apply, a handler, and an updater where there is a check mark. Handlers change
 * the library store, the edit session or the app defaults, and the updaters read the marks back
 * from there, so the menu holds no state of its own. The signal hooks at the end schedule the
 * refresh that reruns the updaters, so an item that reads something new needs its signal hooked up
 * too.
 */
#include "shell/views/view_menu.h"

#include "develop/inspector_geometry.h"
#include "library/grid_filter.h"
#include "library/grid_sort.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"
#include "basics/gui/key_sequence.h"
#include "shell/views/menu_items.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace vornel::shell {

namespace {

namespace Keys = AppStorageKeys;
using library::LibraryStore;
using session::EditSession;
using session::ViewportState;

// Typed as a set of modifiers, so it can be passed alone, as the zoom items do, or joined to
// others with |.
constexpr ShortcutModifiers command = ShortcutModifier::Command;

// A submenu of exclusive choices: the one whose value the focused library
// holds is checked (the first choice with no library), and a choice sets it.
template <class Value>
void addPicker(QMenu *view, const QString &name, const QString &title, const QList<std::pair<QString, Value>> &choices,
               VornelApp &app, MainWindow &window, std::function<Value(const LibraryStore &)> read,
               std::function<void(LibraryStore &, Value)> write) {
  QMenu *picker = view->addMenu(title);
  picker->setObjectName(name);
  // The group is exclusive by default, so checking one choice unchecks the one before it.
  auto *group = new QActionGroup(picker);
  for (const auto &[text, value] : choices) {
    QAction *choice = picker->addAction(text);
    choice->setCheckable(true);
    group->addAction(choice);
    // The value is copied because the caller's list is gone when the updater runs. Taking front()
    // here cannot fail on an empty list: the loop body would not run.
    app.menuState().add([choice, value = value, read, first = choices.front().second, &app, &window](bool) {
      const FocusedValues focused = focusedValues(app, window);
      // With a library at minimum rating 3, the choice holding 3 is checked; with no library the
      // ratings picker compares against its first value, 0, and checks "Any Rating".
      choice->setChecked((focused.library ? read(*focused.library) : first) == value);
    });
    // Connected to triggered, not toggled: setChecked in the updater emits toggled only, so a
    // refresh never writes back into the library.
    QObject::connect(choice, &QAction::triggered, &app, [value = value, write, &app, &window] {
      withFocusedLibrary(focusedValues(app, window), [&](LibraryStore &library) { write(library, value); });
      // The click has already moved the check mark by now. The refresh reads the real value again,
      // even where nothing was written and so no change signal follows.
      app.menuState().scheduleRefresh();
    });
  }
}

// A toggle on the focused session: checked by `value`, acting through
// `toggle` while `rule` holds.
void addSessionToggle(QMenu *view, const QString &name, const QString &title, const QList<QKeySequence> &keys,
                      VornelApp &app, MainWindow &window, MenuRule rule, std::function<bool(const EditSession &)> value,
                      std::function<void(EditSession &)> toggle) {
  QAction *action = menuItem(view, name, title, keys);
  bindSessionItem(action, app, window, std::move(rule), std::move(toggle));
  // The session is tested before `value` runs, since `value` takes a reference. With no focused
  // session the item is simply unchecked.
  bindCheckMark(action, app, window, [value = std::move(value)](const FocusedValues &focused) {
    return focused.session && value(*focused.session);
  });
}

// For items whose key types a character: backslash, Y, Shift+R and Shift+F. Items with a Command
// key use photoOpen alone and stay available in a text field.
bool photoOpenNotTyping(const FocusedValues &focused) { return photoOpen(focused) && notTyping(focused); }

void addModuleItems(QMenu *view, VornelApp &app, MainWindow &window) {
  // G and D are plain letters, so both module items are ruled out while text is being edited.
  bindLibraryItem(
      menuItem(view, QStringLiteral("menu.view.library"), QStringLiteral("Library Grid"), {keySequence(Qt::Key_G)}),
      app, window, notTyping, [](LibraryStore &library) { library.setModule(WorkspaceModule::Library); });
  bindLibraryItem(
      menuItem(view, QStringLiteral("menu.view.develop"), QStringLiteral("Develop"), {keySequence(Qt::Key_D)}), app,
      window,
      [](const FocusedValues &focused) {
        // The null test has to come first, as the next call goes through the pointer. The answer
        // changes with the grid's selection and the open photo, whose signals VornelApp hooks to
        // the menu refresh.
        return focused.library && focused.library->canDevelopContextPhoto() && notTyping(focused);
      },
      [](LibraryStore &library) { library.developContextPhoto(); });
  // The handler ignores the library it is given and goes through the window registry, which brings
  // an open second display forward instead of making another.
  bindLibraryItem(menuItem(view, QStringLiteral("menu.view.secondDisplay"), QStringLiteral("Show Second Display"),
                           {keySequence(Qt::Key_2, command | ShortcutModifier::Option)}),
                  app, window, always,
                  [&app](LibraryStore &) { app.windows().open(QStringLiteral("second-display")); });
  bindLibraryItem(menuItem(view, QStringLiteral("menu.view.sidebar"), QStringLiteral("Show or Hide Sidebar"),
                           {keySequence(Qt::Key_S, command | ShortcutModifier::Control)}),
                  app, window, always, [](LibraryStore &library) { library.requestSidebarToggle(); });
}

void addZoomItems(QMenu *view, VornelApp &app, MainWindow &window) {
  const struct {
    QString name, title;
    QList<QKeySequence> keys;
    // A pointer to a member function lets one loop bind every row; a new zoom command needs only a
    // row here, provided it takes no arguments and returns nothing.
    void (EditSession::*zoom)();
  } zooms[] = {
      {QStringLiteral("menu.view.zoomFit"),
       QStringLiteral("Fit in Window"),
       {keySequence(Qt::Key_0, command)},
       &EditSession::zoomFit},
      {QStringLiteral("menu.view.zoomActual"),
       QStringLiteral("Actual Size"),
       {keySequence(Qt::Key_1, command)},
       &EditSession::zoomActual},
      // Ctrl+= too, where "+" needs Shift.
      {QStringLiteral("menu.view.zoomIn"),
       QStringLiteral("Zoom In"),
       {keySequence(Qt::Key_Plus, command), keySequence(Qt::Key_Equal, command)},
       &EditSession::zoomIn},
      {QStringLiteral("menu.view.zoomOut"),
       QStringLiteral("Zoom Out"),
       {keySequence(Qt::Key_Minus, command)},
       &EditSession::zoomOut},
  };
  for (const auto &zoom : zooms) {
    // The method pointer is copied out of the row, because the table is local and no longer exists
    // when the item is triggered.
    bindSessionItem(menuItem(view, zoom.name, zoom.title, zoom.keys), app, window, photoOpen,
                    [method = zoom.zoom](EditSession &session) { (session.*method)(); });
  }
}

void addComparisonItems(QMenu *view, VornelApp &app, MainWindow &window) {
  addSessionToggle(
      view, QStringLiteral("menu.view.showBefore"), QStringLiteral("Show Before"), {keySequence(Qt::Key_Backslash)},
      app, window, photoOpenNotTyping, [](const EditSession &s) { return s.viewport().showBefore(); },
      [](EditSession &s) { s.toggleBeforeAfter(); });
  // The split has no flag of its own: a negative fraction means off. A fraction of 0.5 checks the
  // item, and so does 0, while -1 leaves it unchecked.
  addSessionToggle(
      view, QStringLiteral("menu.view.split"), QStringLiteral("Before/After Split"), {keySequence(Qt::Key_Y)}, app,
      window, photoOpenNotTyping, [](const EditSession &s) { return s.viewport().splitFraction() >= 0; },
      [](EditSession &s) { s.toggleSplit(); });
  addSessionToggle(
      view, QStringLiteral("menu.view.referenceCompare"), QStringLiteral("Reference Compare"),
      {keySequence(Qt::Key_R, ShortcutModifier::Shift)}, app, window,
      [](const FocusedValues &f) { return photoOpenNotTyping(f) && f.session->referencePath().has_value(); },
      [](const EditSession &s) { return s.viewport().showReference(); },
      [](EditSession &s) { s.toggleReferenceCompare(); });
  bindSessionItem(
      menuItem(view, QStringLiteral("menu.view.clearReference"), QStringLiteral("Clear Reference")), app, window,
      [](const FocusedValues &f) { return f.session->referencePath().has_value(); },
      [](EditSession &s) { s.clearReference(); });
}

void addSteppingItems(QMenu *view, VornelApp &app, MainWindow &window) {
  // Makes the handler for a step: stepBy(-1) returns a callable that holds -1 and calls
  // openAdjacent(-1) on the library it is given.
  const auto stepBy = [](int offset) { return [offset](LibraryStore &library) { library.openAdjacent(offset); }; };
  // Turns the "disabled" test into a rule that says when the item applies. It guards the bare
  // arrow keys only; the Command+Option pair does the same steps without it.
  const auto arrowsAllowed = [](const FocusedValues &f) { return !developArrowDisabled(f); };
  bindLibraryItem(menuItem(view, QStringLiteral("menu.view.previousPhoto"), QStringLiteral("Previous Photo"),
                           {keySequence(Qt::Key_Left, command | ShortcutModifier::Option)}),
                  app, window, always, stepBy(-1));
  bindLibraryItem(menuItem(view, QStringLiteral("menu.view.nextPhoto"), QStringLiteral("Next Photo"),
                           {keySequence(Qt::Key_Right, command | ShortcutModifier::Option)}),
                  app, window, always, stepBy(1));
  bindLibraryItem(menuItem(view, QStringLiteral("menu.view.previousPhotoInDevelop"),
                           QStringLiteral("Previous Photo in Develop"), {keySequence(Qt::Key_Left)}),
                  app, window, arrowsAllowed, stepBy(-1));
  bindLibraryItem(menuItem(view, QStringLiteral("menu.view.nextPhotoInDevelop"),
                           QStringLiteral("Next Photo in Develop"), {keySequence(Qt::Key_Right)}),
                  app, window, arrowsAllowed, stepBy(1));
}

// Exactly one mode checked while a library is focused; choosing the checked
// one again keeps it.
void addProofMenu(QMenu *view, VornelApp &app, MainWindow &window) {
  QMenu *proof = view->addMenu(QStringLiteral("Proof"));
  proof->setObjectName(QStringLiteral("menu.view.proof"));
  // menuAction() is the Proof entry in the View menu. Disabling it closes off the whole submenu,
  // which is why the modes below carry no rule of their own.
  app.menuState().add(
      [proof, &app, &window](bool) { proof->menuAction()->setEnabled(libraryFocused(focusedValues(app, window))); });
  auto *group = new QActionGroup(proof);
  // The captures by reference are fine for this helper, which runs only inside this function. The
  // lambdas it registers outlive it, so they copy the entry and the mode; the modes passed in are
  // temporaries.
  const auto addMode = [&](const QString &title, const bridge::ProofMode &mode) {
    QAction *entry = proof->addAction(title);
    entry->setCheckable(true);
    group->addAction(entry);
    app.menuState().add([entry, mode, &app, &window](bool) {
      const FocusedValues focused = focusedValues(app, window);
      // With no library focused this clears every mode, unlike the pickers, which fall back to
      // their first choice.
      entry->setChecked(focused.library && focused.library->proofMode() == mode);
    });
    QObject::connect(entry, &QAction::triggered, &app, [mode, &app, &window] {
      withFocusedLibrary(focusedValues(app, window), [&mode](LibraryStore &library) { library.setProofMode(mode); });
      app.menuState().scheduleRefresh();
    });
  };
  addMode(QStringLiteral("Off"), bridge::ProofMode::off());
  addMode(QStringLiteral("Match Display"), bridge::ProofMode::matchDisplay());
  proof->addSeparator();
  // The targets come from the bridge's list, so a space added there gets its entry, label and
  // check mark without a change here.
  for (bridge::DisplayProofSpace space : bridge::allDisplayProofSpaces) {
    addMode(bridge::displayProofSpaceLabel(space), bridge::ProofMode::target(space));
  }
}

void addChromeItems(QMenu *view, VornelApp &app, MainWindow &window) {
  // The handlers and marks below keep this reference, so the defaults must outlive the menu.
  // Canvas Only and Presentation live in the session's viewport instead; the filmstrip and
  // inspector settings are stored here.
  AppDefaults &defaults = app.library().defaults();
  addSessionToggle(
      view, QStringLiteral("menu.view.canvasOnly"), QStringLiteral("Canvas Only"),
      {keySequence(Qt::Key_F, command | ShortcutModifier::Option)}, app, window, photoOpen,
      [](const EditSession &s) { return s.viewport().canvasOnly(); },
      [](EditSession &s) { s.viewport().setCanvasOnly(!s.viewport().canvasOnly()); });
  // Not while typing: a capital F in a field is text, not full screen.
  addSessionToggle(
      view, QStringLiteral("menu.view.presentation"), QStringLiteral("Presentation"),
      {keySequence(Qt::Key_F, ShortcutModifier::Shift)}, app, window, photoOpenNotTyping,
      [](const EditSession &s) { return s.viewport().presentation(); },
      [](EditSession &s) { s.viewport().setPresentation(!s.viewport().presentation()); });

  QAction *filmstrip = menuItem(view, QStringLiteral("menu.view.filmstrip"), QStringLiteral("Show Filmstrip"),
                                {keySequence(Qt::Key_Slash)});
  const MenuRule filmstripAllowed = [](const FocusedValues &f) {
    // The policy receives an empty optional when no library is focused, so module() is never
    // called through a null pointer. The editing flag is passed along because the shortcut is a
    // plain slash.
    return WorkspaceCommandPolicy::canToggleFilmstrip(f.library ? std::optional(f.library->module()) : std::nullopt,
                                                      f.editingText);
  };
  bindLibraryItem(filmstrip, app, window, filmstripAllowed, [&defaults](LibraryStore &) {
    // Writes the opposite of the stored value and leaves the check mark alone; the changed signal
    // hooked up in installViewMenu brings the mark up to date.
    defaults.setValue(Keys::filmstripShown, !defaults.truth(Keys::filmstripShown));
  });
  bindCheckMark(filmstrip, app, window,
                [&defaults](const FocusedValues &) { return defaults.truth(Keys::filmstripShown); });

  QAction *floating = menuItem(view, QStringLiteral("menu.view.floatInspector"), QStringLiteral("Float Inspector"));
  // Shared by the handler and the check mark so that they cannot disagree. The lambdas copy it,
  // since it is a local; the copy holds just the reference to the defaults.
  const auto isFloating = [&defaults] {
    return develop::resolveInspectorPresentation(defaults.text(Keys::inspectorPresentation)) ==
           develop::InspectorPresentation::Floating;
  };
  bindLibraryItem(floating, app, window, developShown, [&defaults, isFloating](LibraryStore &) {
    // Anything that does not resolve to Floating counts as docked, so the first toggle from such a
    // state floats the inspector and the next one docks it.
    const auto next = isFloating() ? develop::InspectorPresentation::Docked : develop::InspectorPresentation::Floating;
    defaults.setValue(Keys::inspectorPresentation, develop::inspectorPresentationText(next));
  });
  bindCheckMark(floating, app, window, [isFloating](const FocusedValues &) { return isFloating(); });
}

void addPickers(QMenu *view, VornelApp &app, MainWindow &window) {
  QList<std::pair<QString, library::GridFilter>> filters;
  // The table rows hold the value first and the text second, the picker the other way round. Row
  // order becomes menu order, and the first row is the one checked with no library.
  for (const auto &[filter, text] : library::gridFilterTexts.rows) filters.append({QString::fromUtf8(text), filter});
  // The value type has to be spelled out: a template argument cannot be deduced from a lambda
  // passed as a std::function.
  addPicker<library::GridFilter>(
      view, QStringLiteral("menu.view.filter"), QStringLiteral("Filter"), filters, app, window,
      [](const LibraryStore &l) { return l.gridFilter(); },
      [](LibraryStore &l, library::GridFilter f) { l.setGridFilter(f); });
  QList<std::pair<QString, library::GridSort>> sorts;
  for (const auto &[sort, text] : library::gridSortTexts.rows) sorts.append({QString::fromUtf8(text), sort});
  addPicker<library::GridSort>(
      view, QStringLiteral("menu.view.sortBy"), QStringLiteral("Sort By"), sorts, app, window,
      [](const LibraryStore &l) { return l.gridSort(); },
      [](LibraryStore &l, library::GridSort s) { l.setGridSort(s); });
  // 0 stands for no minimum and must stay first, as the picker falls back to the first choice.
  QList<std::pair<QString, int>> ratings{{QStringLiteral("Any Rating"), 0}};
  // Adds five choices, from n = 1 to n = 5; n = 3 gives the label "★ ≥ 3" and sets a minimum
  // rating of 3.
  for (int n = 1; n <= 5; ++n) ratings.append({QStringLiteral("\u2605 \u2265 %1").arg(n), n});
  addPicker<int>(
      view, QStringLiteral("menu.view.minimumRating"), QStringLiteral("Minimum Rating"), ratings, app, window,
      [](const LibraryStore &l) { return l.gridMinimumRating(); },
      [](LibraryStore &l, int n) { l.setGridMinimumRating(n); });
}

}  // namespace

// VornelApp reaches this from the main window's factory, when its library store and menu state
// already exist; both are used straight away. The order of the calls below is the order of the
// sections.
void installViewMenu(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  QMenu *view = bar.addMenu(QStringLiteral("View"));
  view->setObjectName(QStringLiteral("menu.view"));
  app.menuState().watch(view);
  addModuleItems(view, app, window);
  view->addSeparator();
  addZoomItems(view, app, window);
  view->addSeparator();
  addComparisonItems(view, app, window);
  view->addSeparator();
  addSteppingItems(view, app, window);
  view->addSeparator();
  addProofMenu(view, app, window);
  view->addSeparator();
  addChromeItems(view, app, window);
  view->addSeparator();
  addPickers(view, app, window);

  // What the items read.
  LibraryStore &library = app.library();
  MenuState &state = app.menuState();
  // These values can change without the menu, and the marks would then go stale. A braced list
  // needs one element type, so signals are grouped by class, and one with other parameters needs
  // its own call.
  for (auto signal : {&LibraryStore::proofModeChanged, &LibraryStore::gridFilterChanged, &LibraryStore::gridSortChanged,
                      &LibraryStore::gridMinimumRatingChanged}) {
    state.refreshOn(&library, signal);
  }
  EditSession &session = library.session();
  // Reference Compare and Clear Reference both have rules that depend on whether a reference is
  // set.
  state.refreshOn(&session, &EditSession::referencePathChanged);
  for (auto signal :
       {&ViewportState::showBeforeChanged, &ViewportState::splitFractionChanged, &ViewportState::showReferenceChanged,
        &ViewportState::canvasOnlyChanged, &ViewportState::presentationChanged}) {
    state.refreshOn(&session.viewport(), signal);
  }
  // The menu state is the connection's context object, so the connection ends with it and the
  // captured reference cannot dangle.
  QObject::connect(&library.defaults(), &AppDefaults::changed, &state, [&state](const QString &key) {
    // Only the two defaults this menu shows cause a refresh; an item that reads another default
    // needs its key added here.
    if (key == Keys::filmstripShown || key == Keys::inspectorPresentation) state.scheduleRefresh();
  });
}

}  // namespace vornel::shell
