#pragma once

#include <QKeySequence>

class QMenuBar;

namespace vornel::shell {

class VornelApp;

// The "Vornel" menu: About, the update check, the account's sign-out (only
// while signed in), Settings and Quit.
void installApplicationMenu(QMenuBar &bar, VornelApp &app);

// The keys of "Quit Vornel", which quit from every window.
QKeySequence quitKeys();

}  // namespace vornel::shell
