/*
 * Builds the Develop menu from top to bottom, so the order of the calls is the order of the
 * entries. An entry is bound to a rule, which decides from the FocusedValues whether it applies,
 * and to an action that receives the focused EditSession or LibraryStore. Two parts are worked out
 * as a menu opens: the sync entry's title and the content of Apply Preset. The submenus' enabled
 * state hangs on the app's MenuState, which is also told to refresh on the library's selection and
 * Auto Sync signals.
 */
#include "shell/views/develop_menu.h"

#include "kit/views/menu_text.h"
#include "library/store/library_store.h"
#include "presets/preset_order.h"
#include "presets/preset_store.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_command.h"
#include "basics/gui/key_sequence.h"
#include "shell/views/main_window.h"
#include "shell/views/menu_items.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <tuple>
#include <utility>

namespace vornel::shell {

namespace {

using library::LibraryStore;
using session::EditSession;

// The groups the Reset submenu offers, in its order.
const QStringList resetGroups{QStringLiteral("Light"),     QStringLiteral("Color"),      QStringLiteral("Curve"),
                              QStringLiteral("Color Mix"), QStringLiteral("Grading"),    QStringLiteral("Detail"),
                              QStringLiteral("Effects"),   QStringLiteral("Calibration")};

// Asks the window system for the keys held right now. keyboardModifiers() would only give the
// state as of the last event Qt received, which may be out of date when a menu opens or an entry
// is chosen.
bool optionHeld() { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); }

// Selected photos other than the open one: what a sync writes. Every
// selected photo counts while none is open.
qsizetype syncCount(const FocusedValues &focused) {
  // Without a library the count is 0, which gives the sync entry its plain title and keeps it
  // disabled.
  if (!focused.library) return 0;
  const std::optional<QString> &open = focused.library->session().photoPath();
  qsizetype count = focused.library->gridSelections().size();
  // The open photo is the source of a sync, so it is not one of its targets. With five photos
  // selected, the open one among them, the count is 4; if the open one lies outside the selection
  // it stays 5.
  if (open && focused.library->gridSelections().contains(*open)) --count;
  return count;
}

// The title matches what the action will do. With three targets it reads "Sync Settings to 3
// Selected…", the ellipsis announcing the scope question, or with Option "Sync with Last Scope
// (3)", which runs without asking.
QString syncTitle(const FocusedValues &focused, bool option) {
  const qsizetype count = syncCount(focused);
  if (count == 0) return QStringLiteral("Sync Settings to Selection…");
  return option ? QStringLiteral("Sync with Last Scope (%1)").arg(count)
                : QStringLiteral("Sync Settings to %1 Selected…").arg(count);
}

// Notes whether the action's last trigger came from its shortcut, whose
// modifiers are part of the sequence.
class ShortcutTrigger : public QObject {
 public:
  using QObject::QObject;
  // Reads and clears the flag in one step, so that one use of the shortcut cannot make a later
  // click on the entry count as a shortcut too.
  bool takeFired() { return std::exchange(fired_, false); }

 protected:
  // A QAction receives its shortcut as a QEvent::Shortcut and emits triggered while handling it. A
  // filter sees the event first, so the flag is already set when the action's handler runs. The
  // event is passed on through the base class; returning true here would swallow the shortcut.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Shortcut) fired_ = true;
    return QObject::eventFilter(watched, event);
  }

 private:
  bool fired_ = false;
};

// Adds one entry for each command of the catalogue, in its order. What an entry does follows from
// its destination: Presets toggles the panel, another destination is navigated to, and a command
// with no destination is taken to be the white balance picker. A new command without a destination
// would therefore toggle the picker unless it gets a branch of its own.
void addTools(QMenu *develop, VornelApp &app, MainWindow &window) {
  develop->addSection(QStringLiteral("Tools"));
  for (const AppCommand &command : CommandCatalog::all()) {
    QAction *item =
        menuItem(develop, QStringLiteral("menu.develop.") + command.id, command.title, {keySequence(command.shortcut)});
    // Captures the command by value, since the rule is evaluated long after this loop has ended.
    const MenuRule enabled = [command](const FocusedValues &focused) { return !menuDisabled(command, focused); };
    // Presets is a destination as well, so it has to be tested before the general branch, which
    // would only go there and never toggle back.
    if (command.destination == bridge::EditorDestination::Presets) {
      bindSessionItem(item, app, window, enabled, [](EditSession &session) { session.togglePresets(); });
      bindCheckMark(item, app, window, [](const FocusedValues &focused) {
        return focused.session && focused.session->viewport().destination() == bridge::EditorDestination::Presets;
      });
    } else if (command.destination) {
      const bridge::EditorDestination destination = *command.destination;
      bindSessionItem(item, app, window, enabled, [destination](EditSession &session) { session.go(destination); });
    } else {
      // Choosing the entry again while the picker is active disarms it. The check mark reads the
      // same wbPickActive flag, so the two agree.
      bindSessionItem(item, app, window, enabled, [](EditSession &session) {
        session.arm(session.viewport().wbPickActive() ? session::CanvasArm::None : session::CanvasArm::WbPick);
      });
      bindCheckMark(item, app, window, [](const FocusedValues &focused) {
        return focused.session && focused.session->viewport().wbPickActive();
      });
    }
  }
}

// "None", the user's presets under "My Presets" when there are any, then
// the built-in ones; read as the submenu opens.
void fillPresets(QMenu &menu, VornelApp &app, MainWindow &window) {
  // The submenu is rebuilt at every opening. clear() deletes the entries the menu owns, and their
  // connections go with them, so nothing accumulates.
  menu.clear();
  const auto add = [&](const bridge::PresetInfo &preset) {
    QAction *entry = menu.addAction(kit::menuItemText(preset.name));
    // The preset is copied into the handler because the loop variables and the local "None" are
    // gone by the time of a click. The session is looked up at the click, not when the menu was
    // filled.
    QObject::connect(entry, &QAction::triggered, &app, [&app, &window, preset] {
      withFocusedSession(focusedValues(app, window), [&preset](EditSession &session) { session.applyPreset(preset); });
    });
  };
  // "None" is an ordinary PresetInfo with the reserved name and identity curves, so choosing it
  // takes the same applyPreset path as the other presets.
  bridge::PresetInfo none;
  none.name = bridge::noPresetName;
  none.curves = bridge::CurvesM::identity;
  add(none);
  const FocusedValues focused = focusedValues(app, window);
  // Without a library there is neither a preset store nor a built-in list to read, and the submenu
  // holds "None" alone.
  if (!focused.library) return;
  const QList<presets::PresetAsset> &mine = focused.library->presetStore().assets();
  if (!mine.isEmpty()) {
    menu.addSection(QStringLiteral("My Presets"));
    for (const presets::PresetAsset &asset : mine) add(asset.asPresetInfo());
  }
  for (const bridge::PresetInfo &preset : presets::sortedByName(focused.library->presets())) add(preset);
}

// Copied settings, and somewhere to paste them: the grid's selection in
// Library, the open photo in Develop.
bool pasteable(const FocusedValues &focused) {
  // The clipboard is tested first, then the module decides which target counts. In Library an open
  // photo is not enough: with an empty grid selection the entry stays disabled. In Develop the
  // selection is not consulted.
  const LibraryStore *library = focused.library;
  if (!library || !library->developClipboard()) return false;
  if (library->module() == WorkspaceModule::Develop) return library->session().photoId().has_value();
  return !library->gridSelections().isEmpty();
}

void addSync(QMenu *develop, VornelApp &app, MainWindow &window) {
  const ShortcutModifiers commandShiftOption =
      ShortcutModifier::Command | ShortcutModifier::Shift | ShortcutModifier::Option;
  QAction *sync = menuItem(develop, QStringLiteral("menu.develop.syncSettings"),
                           QStringLiteral("Sync Settings to Selection…"), {keySequence(Qt::Key_V, commandShiftOption)});
  // The filter is a child of the action, so it lives exactly as long as the handler below that
  // keeps a pointer to it.
  auto *trigger = new ShortcutTrigger(sync);
  sync->installEventFilter(trigger);
  // Stricter than the count alone: syncCount also counts the selection while no photo is open, but
  // a sync needs an open photo to take its settings from.
  const MenuRule syncable = [](const FocusedValues &focused) {
    return focused.library && focused.library->session().photoId() && syncCount(focused) >= 1;
  };
  // The title depends on the selection and on the Option key, neither of which is known when the
  // menu is built, so it is set anew each time Develop opens.
  QObject::connect(develop, &QMenu::aboutToShow, sync,
                   [sync, &app, &window] { sync->setText(syncTitle(focusedValues(app, window), optionHeld())); });
  // takeFired stands first in the condition, so the flag is consumed on every run, even when
  // Option is held as well.
  bindLibraryItem(sync, app, window, syncable, [trigger](LibraryStore &library) {
    // The shortcut carries Alt; a click carries it only when it is held.
    if (trigger->takeFired() || optionHeld())
      library.syncSettings();
    else
      library.presentSyncSettingsScope();
  });
}

void addResets(QMenu *develop, VornelApp &app, MainWindow &window) {
  QAction *all = menuItem(develop, QStringLiteral("menu.develop.resetAll"), QStringLiteral("Reset All Settings…"),
                          {keySequence(Qt::Key_R, ShortcutModifier::Command | ShortcutModifier::Shift)});
  // The dialog's exec runs a nested event loop, during which the rest of the application goes on
  // working. What was true when the entry was chosen has to be checked again once exec returns.
  bindSessionItem(all, app, window, photoOpen, [&window](EditSession &session) {
    QMessageBox ask(QMessageBox::Warning, QStringLiteral("Reset All Settings?"), QString(), QMessageBox::NoButton,
                    &window);
    ask.setObjectName(QStringLiteral("resetAllConfirmation"));
    ask.setText(QStringLiteral("Reset All Settings?"));
    ask.setInformativeText(
        QStringLiteral("Clears every adjustment, crop, mask, LUT, date stamp, and the applied preset for this photo. "
                       "You can undo with ") +
        shortcutLabel(keySequence(Qt::Key_Z, ShortcutModifier::Command)) + QStringLiteral("."));
    QPushButton *reset = ask.addButton(QStringLiteral("Reset All"), QMessageBox::AcceptRole);
    ask.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    ask.setDefaultButton(reset);
    // The session may be destroyed while the question is open. The QPointer then turns null and
    // the reset is dropped instead of reaching a dangling reference.
    const QPointer<EditSession> target = &session;
    ask.exec();
    if (ask.clickedButton() == reset && target) target->resetAll();
  });

  QMenu *reset = develop->addMenu(QStringLiteral("Reset"));
  reset->setObjectName(QStringLiteral("menu.develop.reset"));
  // A submenu has no action handler to bind, so its own menuAction is enabled through a separate
  // callback. It works out the state from the focused values and ignores the argument it is given.
  app.menuState().add(
      [reset, &app, &window](bool) { reset->menuAction()->setEnabled(photoOpen(focusedValues(app, window))); });
  bindSessionItem(menuItem(reset, QStringLiteral("menu.develop.reset.edit"), QStringLiteral("Edit Adjustments")), app,
                  window, photoOpen, [](EditSession &session) { session.resetEdit(); });
  bindSessionItem(menuItem(reset, QStringLiteral("menu.develop.reset.crop"), QStringLiteral("Crop")), app, window,
                  photoOpen, [](EditSession &session) { session.resetCrop(); });
  bindSessionItem(menuItem(reset, QStringLiteral("menu.develop.reset.masks"), QStringLiteral("Masks")), app, window,
                  photoOpen, [](EditSession &session) { session.clearMasks(); });
  bindSessionItem(menuItem(reset, QStringLiteral("menu.develop.reset.creativeLut"), QStringLiteral("Creative LUT")),
                  app, window, photoOpen, [](EditSession &session) { session.clearLut(); });
  bindSessionItem(menuItem(reset, QStringLiteral("menu.develop.reset.whiteBalance"), QStringLiteral("White Balance")),
                  app, window, photoOpen, [](EditSession &session) { session.resetWhiteBalance(); });
  reset->addSeparator();
  // The group's text serves three purposes: it is the title, the end of the object name, as in
  // "menu.develop.reset.group.Color Mix", and the argument of resetGroup. Rewording or translating
  // the list would therefore also change which group is asked for.
  for (const QString &group : resetGroups) {
    bindSessionItem(menuItem(reset, QStringLiteral("menu.develop.reset.group.") + group, group), app, window, photoOpen,
                    [group](EditSession &session) { session.resetGroup(group); });
  }
}

void addMasks(QMenu *develop, VornelApp &app, MainWindow &window) {
  QMenu *masks = develop->addMenu(QStringLiteral("Masks"));
  masks->setObjectName(QStringLiteral("menu.develop.masks"));
  app.menuState().add(
      [masks, &app, &window](bool) { masks->menuAction()->setEnabled(photoOpen(focusedValues(app, window))); });
  for (const auto &[name, title, kind] : {std::tuple{"menu.develop.masks.addRadial", "Add Radial", "radial"},
                                          std::tuple{"menu.develop.masks.addLinear", "Add Linear", "linear"}}) {
    // The handler needs a named copy: structured bindings cannot be captured by a lambda before
    // C++20, and this string outlives the loop.
    const QString shape = QString::fromLatin1(kind);
    bindSessionItem(menuItem(masks, QString::fromLatin1(name), QString::fromLatin1(title)), app, window, photoOpen,
                    [shape](EditSession &session) { session.addMask(shape); });
  }
  masks->addSeparator();
  // Needs at least one mask in the document, whereas the Masks entry under Reset, which makes the
  // same clearMasks call, only needs an open photo.
  bindSessionItem(
      menuItem(masks, QStringLiteral("menu.develop.masks.clearAll"), QStringLiteral("Clear All Masks")), app, window,
      [](const FocusedValues &focused) { return focused.session && !focused.session->doc().masks.isEmpty(); },
      [](EditSession &session) { session.clearMasks(); });
}

}  // namespace

void installDevelopMenu(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  QMenu *develop = bar.addMenu(QStringLiteral("Develop"));
  develop->setObjectName(QStringLiteral("menu.develop"));
  MenuState &state = app.menuState();
  // The same MenuState is used further down for the submenus and the refresh signals, so it
  // belongs to the app and not to this menu.
  state.watch(develop);
  const ShortcutModifiers command = ShortcutModifier::Command;

  addTools(develop, app, window);
  develop->addSeparator();

  for (const auto &[name, title, key, turn] :
       {std::tuple{"menu.develop.rotateLeft", "Rotate Left", Qt::Key_BracketLeft, -1},
        std::tuple{"menu.develop.rotateRight", "Rotate Right", Qt::Key_BracketRight, 1}}) {
    // The sign gives the direction, -1 for left and 1 for right, so both entries share one
    // handler.
    const int quarters = turn;
    bindSessionItem(
        menuItem(develop, QString::fromLatin1(name), QString::fromLatin1(title), {keySequence(key, command)}), app,
        window, photoOpen, [quarters](EditSession &session) { session.rotateQuarter(quarters); });
  }
  develop->addSeparator();

  // From Library the AI field appears only once Develop is shown: the request
  // waits a turn of the event loop, so the field already watches for it.
  bindLibraryItem(menuItem(develop, QStringLiteral("menu.develop.focusAI"), QStringLiteral("Focus AI Command"),
                           {keySequence(Qt::Key_K, command)}),
                  app, window, photoOpen, [](LibraryStore &library) {
                    library.setModule(WorkspaceModule::Develop);
                    const QPointer<LibraryStore> target = &library;
                    QTimer::singleShot(0, &library, [target] {
                      if (target) target->requestAIFocus();
                    });
                  });
  develop->addSeparator();

  bindSessionItem(menuItem(develop, QStringLiteral("menu.develop.autoTone"), QStringLiteral("Auto Tone"),
                           {keySequence(Qt::Key_U, command)}),
                  app, window, photoOpen, [](EditSession &session) { session.autoTone(); });
  develop->addSeparator();

  QMenu *presets = develop->addMenu(QStringLiteral("Apply Preset"));
  presets->setObjectName(QStringLiteral("menu.develop.applyPreset"));
  state.add(
      [presets, &app, &window](bool) { presets->menuAction()->setEnabled(photoOpen(focusedValues(app, window))); });
  // Filling the submenu on opening lets it show the presets as they are at that moment, including
  // ones added since the menu bar was built.
  QObject::connect(presets, &QMenu::aboutToShow, presets,
                   [presets, &app, &window] { fillPresets(*presets, app, window); });
  develop->addSeparator();

  bindLibraryItem(menuItem(develop, QStringLiteral("menu.develop.copySettings"), QStringLiteral("Copy Settings…"),
                           {keySequence(Qt::Key_C, command | ShortcutModifier::Shift)}),
                  app, window, photoOpen, [](LibraryStore &library) { library.presentCopySettingsScope(); });
  // The shortcuts on V form a family: Command+Shift pastes the copied settings, Command+Option
  // takes them from the previous photo, and all three modifiers together sync to the selection.
  // Keep them distinct when changing one, as Qt triggers neither of two actions that share a
  // sequence.
  bindLibraryItem(menuItem(develop, QStringLiteral("menu.develop.pasteSettings"), QStringLiteral("Paste Settings"),
                           {keySequence(Qt::Key_V, command | ShortcutModifier::Shift)}),
                  app, window, pasteable, [](LibraryStore &library) { library.pasteSettings(); });
  // Both ends are required: an open photo to receive the settings and a previous develop document
  // to supply them. The clipboard plays no part.
  bindLibraryItem(
      menuItem(develop, QStringLiteral("menu.develop.pasteFromPrevious"), QStringLiteral("Paste from Previous Photo"),
               {keySequence(Qt::Key_V, command | ShortcutModifier::Option)}),
      app, window,
      [](const FocusedValues &focused) {
        return focused.library && focused.library->session().photoId() && focused.library->previousDevelopDoc();
      },
      [](LibraryStore &library) { library.pasteFromPreviousPhoto(); });
  addSync(develop, app, window);
  QAction *autoSync = menuItem(develop, QStringLiteral("menu.develop.autoSync"), QStringLiteral("Auto Sync"),
                               {keySequence(Qt::Key_A, command | ShortcutModifier::Control)});
  // The new state is the opposite of the library's current one, and the check mark reads that same
  // value, so the action keeps no state of its own.
  bindLibraryItem(autoSync, app, window, photoOpen,
                  [](LibraryStore &library) { library.setAutoSyncEnabled(!library.autoSyncEnabled()); });
  bindCheckMark(autoSync, app, window,
                [](const FocusedValues &focused) { return focused.library && focused.library->autoSyncEnabled(); });
  develop->addSeparator();

  addResets(develop, app, window);
  develop->addSeparator();

  bindSessionItem(menuItem(develop, QStringLiteral("menu.develop.loadLut"), QStringLiteral("Load Creative LUT…")), app,
                  window, photoOpen, [](EditSession &session) { session.loadCubeLut(); });
  // The order matters: photoOpen is tested first, and the session is dereferenced only when it
  // holds. The date stamp's check mark below relies on the same short circuit.
  bindSessionItem(
      menuItem(develop, QStringLiteral("menu.develop.clearLut"), QStringLiteral("Clear Creative LUT")), app, window,
      [](const FocusedValues &focused) { return photoOpen(focused) && focused.session->doc().lut; },
      [](EditSession &session) { session.clearLut(); });
  QAction *stamp = menuItem(develop, QStringLiteral("menu.develop.dateStamp"), QStringLiteral("Burn Date Stamp"));
  // The text stays as it is: only the switch changes.
  bindSessionItem(stamp, app, window, photoOpen, [](EditSession &session) {
    // Changes a copy and hands the whole document back through setDoc. stampChanged comes last, so
    // that it runs with the new document in place.
    bridge::EditDoc next = session.doc();
    next.stamp.on = !next.stamp.on;
    session.setDoc(next);
    session.stampChanged();
  });
  bindCheckMark(stamp, app, window,
                [](const FocusedValues &focused) { return photoOpen(focused) && focused.session->doc().stamp.on; });
  develop->addSeparator();
  addMasks(develop, app, window);

  LibraryStore &library = app.library();
  // The rules for sync and paste depend on the grid selection, and a check mark on the Auto Sync
  // flag. Both can change without this menu being used, so their signals trigger a refresh.
  state.refreshOn(&library, &LibraryStore::gridSelectionsChanged);
  state.refreshOn(&library, &LibraryStore::autoSyncEnabledChanged);
}

}  // namespace vornel::shell
