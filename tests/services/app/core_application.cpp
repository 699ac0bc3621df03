/*
 * Registers a global QCoreApplication environment with GoogleTest, which then owns it.
 */
#include "../../app/shell/qt_application_environment.h"

#include <QCoreApplication>

static ::testing::Environment *const coreApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QCoreApplication>);
