#pragma once

class QMenuBar;

namespace vornel::shell {

class VornelApp;

// The "Vornel" menu: About, the update check, the account's sign-out (only
// while signed in), Settings and Quit.
void installApplicationMenu(QMenuBar &bar, VornelApp &app);

}  // namespace vornel::shell
