#pragma once

#include <QString>

namespace vornel::shell {

// Who the program is to the desktop: the keyring service, the instance
// socket and the desktop entry all carry the identifier; the application
// name (with no organisation) names the data and config folders.
inline const QString appIdentifier = QStringLiteral("com.vornel.Vornel");
inline const QString appName = QStringLiteral("Vornel");
// Sign-in callbacks arrive as links with this scheme.
inline const QString urlScheme = QStringLiteral("vornel");

// Names the running QCoreApplication (call before any folder is looked up).
void applyAppIdentity();

}  // namespace vornel::shell
