/*
 * Sets the static QCoreApplication properties from which QStandardPaths builds the config folder
 * that holds the settings file.
 */
#include "basics/app_identity.h"

#include <QCoreApplication>

namespace vornel::shell {

void applyAppIdentity() {
  QCoreApplication::setOrganizationName(QString());
  QCoreApplication::setOrganizationDomain(QString());
  QCoreApplication::setApplicationName(appName);
  QCoreApplication::setApplicationVersion(QStringLiteral(VORNEL_VERSION));
}

}  // namespace vornel::shell
