#pragma once

class QMenuBar;

namespace vornel::shell {

class MainWindow;
class VornelApp;

// The Photo menu: flags and ratings on single keys for the context photo or
// the selected photos, auto-advance, and revealing the photo.
void installPhotoMenu(QMenuBar &bar, VornelApp &app, MainWindow &window);

}  // namespace vornel::shell
