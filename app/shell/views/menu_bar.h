#pragma once

class QMenuBar;

namespace vornel::shell {

class MainWindow;
class VornelApp;

// The main window's menu bar: the "Vornel" menu, then File, Edit and Help.
// Every item's state is kept by the application's menu state.
void installMenuBar(QMenuBar &bar, VornelApp &app, MainWindow &window);

}  // namespace vornel::shell
