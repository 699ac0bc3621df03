#pragma once

#include <QString>

class QWidget;

namespace vornel::kit {

// Whether a window must be opaque (Reduce Transparency or Increase
// Contrast); the title bar is never transparent.
struct WindowChromePolicy {
  bool accessibilityRequiresOpaque = false;
  bool titlebarAppearsTransparent() const { return false; }
  bool operator==(const WindowChromePolicy &) const = default;
};

// Gives a top-level window its background and brings it back where it was:
// the frame saved under "vornel.window.frame." + the name is restored once,
// then saved on every move and resize. A window already configured keeps
// its name and frame, whatever a later call asks.
void configureWindow(QWidget *window, WindowChromePolicy policy,
                     const QString &frameAutosaveName = QStringLiteral("main"));

// The settings key a window's frame is saved under.
QString windowFrameKey(const QString &frameAutosaveName);

}  // namespace vornel::kit
