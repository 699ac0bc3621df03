#pragma once

// Where the program's file dialogs start: where the photographer last was,
// not wherever the program happened to be started from.

#include <QString>

namespace vornel::kit {

// The folder the last accepted dialog was left in while it still exists;
// else the Pictures folder while it exists; else home.
QString fileDialogStartFolder(const QString &lastUsed, const QString &pictures, const QString &home);

}  // namespace vornel::kit
