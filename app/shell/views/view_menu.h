#pragma once

class QMenuBar;

namespace vornel::shell {

class MainWindow;
class VornelApp;

// The View menu: modules, the second display, the sidebar, zoom, the
// comparisons, stepping from photo to photo, soft proofing, canvas-only and
// presentation, the filmstrip, the floating inspector and the grid's filter,
// sort and minimum rating.
void installViewMenu(QMenuBar &bar, VornelApp &app, MainWindow &window);

}  // namespace vornel::shell
