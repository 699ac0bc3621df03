#pragma once

class QWidget;

namespace vornel::kit {

// The application's own accessibility preferences, read from the settings
// object at each use (all off by default).
struct AccessibilitySettings {
  bool reduceMotion = false;
  bool reduceTransparency = false;
  bool increaseContrast = false;
};

AccessibilitySettings accessibilitySettings();

// Repaints `widget` whenever one of the three preferences changes, so chrome
// follows a switch without a restart.
void repaintOnAccessibilityChange(QWidget *widget);

}  // namespace vornel::kit
