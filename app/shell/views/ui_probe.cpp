/*
 * Runs the layout self-check as a chain of single-shot timers on the GUI thread. begin() picks the
 * window and saves the inspector settings, then performStep() makes a change and checkStep() reads
 * the accessibility tree after the settling time, in turn until the steps run out or one fails.
 * Either outcome goes through end(), which restores the settings, writes out pending data and
 * hands the result to the finish callback. For a run started from the environment, that callback
 * prints the result and exits with its status.
 */
#include "shell/views/ui_probe.h"

#include "document/recipe_sidecar_store.h"
#include "develop/inspector_geometry.h"
#include "library/store/library_store.h"
#include "presets/preset_store.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <unistd.h>

namespace vornel::shell {

namespace Keys = AppStorageKeys;

namespace {

const char *const probeVariable = "VORNEL_UI_PROBE";

bool hasVisibleToolbar(const QWidget *window) {
  const QList<QToolBar *> toolbars = window->findChildren<QToolBar *>();
  return std::any_of(toolbars.begin(), toolbars.end(), [](const QToolBar *toolbar) { return toolbar->isVisible(); });
}

// Elements without a widget of their own, such as the parts of a composite control, are judged by
// their accessible state alone.
bool shown(QAccessibleInterface *element) {
  if (element->state().invisible) return false;
  const QWidget *widget = qobject_cast<const QWidget *>(element->object());
  return !widget || widget->isVisible();
}

// Appends the element before its children, so parents precede them in the tree. A child that is
// not shown is left out with everything below it.
void collect(QAccessibleInterface *element, ProbeTree &tree) {
  ProbeElement read;
  if (const QObject *object = element->object()) read.identifier = object->objectName();
  const QRect frame = element->rect();
  if (frame.isValid()) read.frame = QRectF(frame);
  read.staticText = element->role() == QAccessible::StaticText;
  read.texts = {element->text(QAccessible::Name), element->text(QAccessible::Value),
                element->text(QAccessible::Description)};
  tree.append(read);
  for (int i = 0, count = element->childCount(); i < count; ++i) {
    QAccessibleInterface *child = element->child(i);
    if (child && child->isValid() && shown(child)) collect(child, tree);
  }
}

// Standard output for the result lines; the FAIL line in one write, so that
// it never interleaves with another writer's.
void report(const UIProbe::Outcome &outcome) {
  if (!outcome.output.isEmpty()) {
    std::fputs(outcome.output.toUtf8().constData(), stdout);
    // Flushed at once, so the lines are out before the application is told to exit.
    std::fflush(stdout);
  }
  if (!outcome.failure.isEmpty()) {
    const QByteArray line = outcome.failure.toUtf8();
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
  }
}

}  // namespace

ProbeTree readAccessibilityTree() {
  ProbeTree tree;
  for (QWidget *window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    if (QAccessibleInterface *element = QAccessible::queryAccessibleInterface(window)) collect(element, tree);
  }
  return tree;
}

QWidget *chooseProbeWindow(QWidget *mainWindow) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget *window : windows) {
    if (window->isVisible() && qobject_cast<QMainWindow *>(window) && hasVisibleToolbar(window)) return window;
  }
  // Reached only when no visible main window shows a toolbar. The last resort, `mainWindow`, may
  // be null, which begin() reports as a failure.
  for (QWidget *window : windows) {
    if (window->isVisible()) return window;
  }
  return mainWindow;
}

bool UIProbe::isRequested() { return qEnvironmentVariableIsSet(probeVariable); }

void UIProbe::startIfRequested(library::LibraryStore &library, QWidget *mainWindow) {
  // One flag for the whole process, set only when a run really starts.
  static bool started = false;
  if (started || !isRequested()) return;
  started = true;
  // Not deleted here: the library store is its QObject parent and destroys it.
  new UIProbe(library, mainWindow, {}, [](const Outcome &outcome) {
    report(outcome);
    QCoreApplication::exit(outcome.status);
  });
}

UIProbe::UIProbe(library::LibraryStore &library, QWidget *mainWindow, Timing timing, Finish finish)
    : QObject(&library),
      library_(library),
      defaults_(library.defaults()),
      mainWindow_(mainWindow),
      timing_(timing),
      finish_(std::move(finish)) {
  // With `this` as the context, a probe destroyed before the delay is over is not called.
  QTimer::singleShot(timing_.start, this, &UIProbe::begin);
}

// A run cut short by quitting still leaves the user's inspector as it was.
UIProbe::~UIProbe() { restoreInspectorSettings(); }

void UIProbe::begin() {
  QWidget *window = chooseProbeWindow(mainWindow_);
  if (!window) {
    end({1, {}, probeFailureLine(probeNoWindowFailure())});
    return;
  }
  run_.emplace(QRectF(window->frameGeometry()));
  // Must come before the first step, which may already overwrite both keys; saved later, the
  // probe's own values would be put back as the user's.
  savedInspector_ = {defaults_.object(Keys::inspectorPresentation), defaults_.object(Keys::inspectorWidth)};
  performStep();
}

void UIProbe::performStep() {
  // Equality means that every step has passed: with three steps, 0 to 2 are checked and the call
  // with 3 ends the run.
  if (step_ == probeSteps().size()) {
    end({0, run_->passOutput(), {}});
    return;
  }
  makeChange(probeSteps()[step_].change);
  // Returning to the event loop is what lets the change be laid out and painted; a blocking wait
  // here would leave checkStep() reading the old layout.
  QTimer::singleShot(timing_.settle, this, &UIProbe::checkStep);
}

void UIProbe::checkStep() {
  // The first failure ends the run, so the later steps are neither made nor checked.
  if (std::optional<QString> failure = run_->check(probeSteps()[step_], readAccessibilityTree())) {
    end({1, {}, probeFailureLine(*failure)});
    return;
  }
  ++step_;
  performStep();
}

void UIProbe::makeChange(ProbeChange change) {
  // The library offers only a toggle here, so the current module is compared first: toggling when
  // the wanted one is already shown would leave it.
  const auto showModule = [this](WorkspaceModule module) {
    if (library_.module() != module) library_.toggleModuleForProbe();
  };
  const auto present = [this](develop::InspectorPresentation presentation) {
    defaults_.setValue(Keys::inspectorPresentation, develop::inspectorPresentationText(presentation));
  };
  switch (change) {
    case ProbeChange::showLibrary: showModule(WorkspaceModule::Library); break;
    case ProbeChange::showDevelopDocked:
      // The inspector's place and width are set before Develop is asked for, whatever the user had
      // chosen.
      present(develop::InspectorPresentation::Docked);
      defaults_.setValue(Keys::inspectorWidth, develop::InspectorGeometry::defaultWidth);
      showModule(WorkspaceModule::Develop);
      break;
    case ProbeChange::floatInspector: present(develop::InspectorPresentation::Floating); break;
    case ProbeChange::redockInspector: present(develop::InspectorPresentation::Docked); break;
    case ProbeChange::toggleStorm:
      // All the toggles happen in one go, without a return to the event loop, so the check sees
      // only what is left after the burst.
      for (int i = 0; i < probeToggleStormLength; ++i) library_.toggleModuleForProbe();
      break;
    case ProbeChange::updateStorm:
      for (int i = 0; i < probeUpdateStormLength; ++i) library_.pokeForProbe();
      break;
    case ProbeChange::enterCanvasOnly: library_.session().viewport().setCanvasOnly(true); break;
    case ProbeChange::leaveCanvasOnly: library_.session().viewport().setCanvasOnly(false); break;
  }
}

// The order matters: the user's settings go back first, so that sync() writes them and not the
// probe's, and `finish_` comes last because it may end the application.
void UIProbe::end(Outcome outcome) {
  restoreInspectorSettings();
  // Nothing debounced is left behind when the application ends.
  library_.recipeStore().flush();
  library_.presetStore().flush();
  defaults_.sync();
  finish_(outcome);
}

// Runs from end() and again from the destructor. Clearing the saved pair at the end makes the
// second call do nothing, as does a run that ended before saving anything.
void UIProbe::restoreInspectorSettings() {
  if (!savedInspector_) return;
  const auto restore = [this](const QString &key, const QVariant &saved) {
    // An invalid value means the key was absent. Removing it brings that state back, where storing
    // something would leave a key the user never had.
    if (saved.isValid()) {
      defaults_.setValue(key, saved);
    } else {
      defaults_.remove(key);
    }
  };
  restore(Keys::inspectorPresentation, savedInspector_->first);
  restore(Keys::inspectorWidth, savedInspector_->second);
  savedInspector_.reset();
}

}  // namespace vornel::shell
