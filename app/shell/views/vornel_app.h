#pragma once

#include "bridge/grading_engine.h"
#include "shell/core/app_delegate.h"
#include "shell/models/focus_context.h"
#include "shell/views/window_registry.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QSessionManager;

namespace vornel::shell {

class AppDefaults;
class MainWindow;
class SingleInstance;

// The application object: makes what lives for the whole run (the delegate,
// the engine, the focus context, the window registry) in that order, opens
// the main window and routes what the desktop hands over to the delegate.
class VornelApp : public QObject {
  Q_OBJECT

 public:
  VornelApp(AppDefaults &defaults, QObject *parent = nullptr);
  ~VornelApp() override;

  // Registers the typeface, counts the launch, routes the launch texts and
  // shows the main window in front.
  void launch(const QStringList &texts);
  // Takes texts another launch forwarded.
  void listenTo(SingleInstance &instance);

  // Quits unless the quit hook cancels.
  void requestQuit();

  AppDelegate &delegate() { return delegate_; }
  FocusContext &focusContext() { return focusContext_; }
  WindowRegistry &windows() { return windows_; }
  bridge::GradingEngine &engine() { return *engine_; }
  MainWindow *mainWindow() const;

 private:
  void commitData(QSessionManager &manager);

  AppDefaults &defaults_;
  AppDelegate delegate_;
  std::unique_ptr<bridge::GradingEngine> engine_;
  FocusContext focusContext_;
  WindowRegistry windows_;
};

}  // namespace vornel::shell
