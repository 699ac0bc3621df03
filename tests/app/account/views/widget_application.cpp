/*
 * Registers a QApplication environment before main, since widgets cannot exist without one.
 */
#include "../../shell/qt_application_environment.h"

#include <QApplication>

static ::testing::Environment *const widgetApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>);
