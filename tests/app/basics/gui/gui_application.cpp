/*
 * Registers a global test environment built around QGuiApplication before tests run.
 */
#include "../../shell/qt_application_environment.h"

#include <QGuiApplication>

static ::testing::Environment *const guiApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>);
