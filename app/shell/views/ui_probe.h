#pragma once

#include "shell/models/ui_probe_checks.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>

namespace vornel::library {
class LibraryStore;
}

namespace vornel::shell {

class AppDefaults;

// The layout self-check, run when VORNEL_UI_PROBE is in the environment (any
// value, empty included): it drives the main window through the workspace
// transitions, waits for each to settle, reads the accessibility tree and
// checks the layout rules, then ends the application with a PASS or FAIL
// line and status 0 or 1. Everything happens on the GUI thread, one timer
// step after another, since widgets are read only there.
//
// The two inspector settings it changes are put back however the run ends,
// a failure or an early quit included; a key that was absent is removed.
class UIProbe : public QObject {
  Q_OBJECT

 public:
  struct Timing {
    std::chrono::milliseconds start{600};
    std::chrono::milliseconds settle{650};
  };
  struct Outcome {
    int status = 0;
    // For standard output: the geometry and PASS lines.
    QString output;
    // For standard error: the FAIL line.
    QString failure;
  };
  using Finish = std::function<void(const Outcome &)>;

  static bool isRequested();
  // Starts the one run of this process when requested; later calls (the
  // workspace shown again after a new sign-in) start nothing. `mainWindow`
  // is the window to check when no visible one qualifies.
  static void startIfRequested(library::LibraryStore &library, QWidget *mainWindow);

  // One run that ends through `finish`, owned by the library store.
  UIProbe(library::LibraryStore &library, QWidget *mainWindow, Timing timing, Finish finish);
  ~UIProbe() override;

 private:
  void begin();
  void performStep();
  void checkStep();
  void makeChange(ProbeChange change);
  void end(Outcome outcome);
  void restoreInspectorSettings();

  library::LibraryStore &library_;
  AppDefaults &defaults_;
  QPointer<QWidget> mainWindow_;
  Timing timing_;
  Finish finish_;
  std::optional<ProbeRun> run_;
  qsizetype step_ = 0;
  // What the inspector keys held before the run: invalid when absent.
  std::optional<std::pair<QVariant, QVariant>> savedInspector_;
};

// The visible top-level windows' accessibility tree, depth first over
// visible children.
ProbeTree readAccessibilityTree();
// The first visible main window with a visible toolbar, else the first
// visible window, else `mainWindow`.
QWidget *chooseProbeWindow(QWidget *mainWindow);

}  // namespace vornel::shell
