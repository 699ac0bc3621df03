#include "shell/views/vornel_app.h"

#include "bridge/engine_factory.h"
#include "shell/core/app_defaults.h"
#include "shell/gui/display_typeface.h"
#include "shell/models/single_instance.h"
#include "shell/views/main_window.h"
#include "shell/views/startup_log.h"

#include <QApplication>
#include <QDir>
#include <QSessionManager>

namespace vornel::shell {
VornelApp::VornelApp(AppDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults), engine_(bridge::EngineFactory::makeEngine()) {
  windows_.setFactory(QStringLiteral("main"), [this] {
    auto *window = new MainWindow;
    window->setCloseGuard([this] { return delegate_.shouldTerminate() == TerminateReply::Now; });
    connect(window, &MainWindow::firstExposed, this, [] { qCInfo(startupLog) << "main window exposed"; });
    return window;
  });
  // Closing the main window quits; other windows come and go with it.
  QApplication::setQuitOnLastWindowClosed(false);
  connect(&windows_, &WindowRegistry::opened, this, [](const QString &id, QWidget *window) {
    if (id == QLatin1String("main")) connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
  });
  connect(qApp, &QGuiApplication::commitDataRequest, this, &VornelApp::commitData);
}

VornelApp::~VornelApp() = default;

MainWindow *VornelApp::mainWindow() const {
  return qobject_cast<MainWindow *>(windows_.window(QStringLiteral("main")));
}

void VornelApp::launch(const QStringList &texts) {
  registerDisplayTypeface();
  delegate_.finishLaunching(defaults_);
  defaults_.sync();
  delegate_.openTexts(texts, QDir::currentPath());
  windows_.open(QStringLiteral("main"));
}

void VornelApp::listenTo(SingleInstance &instance) {
  connect(&instance, &SingleInstance::textsReceived, this, [this](const QStringList &texts) {
    delegate_.openTexts(texts, QDir::currentPath());
    windows_.open(QStringLiteral("main"));
  });
}

void VornelApp::requestQuit() {
  if (delegate_.shouldTerminate() == TerminateReply::Now) QCoreApplication::quit();
}

void VornelApp::commitData(QSessionManager &manager) {
  if (manager.allowsInteraction() && delegate_.shouldTerminate() == TerminateReply::Cancel) manager.cancel();
}

}  // namespace vornel::shell
