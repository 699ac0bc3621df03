#pragma once

class QMenuBar;

namespace vornel::shell {

class MainWindow;
class VornelApp;

// The Develop menu: the tools, Focus AI Command, Auto Tone, copying and
// syncing settings, Auto Sync and the resets, acting on the open photo.
void installDevelopMenu(QMenuBar &bar, VornelApp &app, MainWindow &window);

}  // namespace vornel::shell
