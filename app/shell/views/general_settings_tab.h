#pragma once

#include <QWidget>

namespace vornel::shell {

class AppDefaults;

// The General tab: the canvas surround, the grid's badges and default
// thumbnail size, and the application's own accessibility preferences.
class GeneralSettingsTab : public QWidget {
  Q_OBJECT

 public:
  explicit GeneralSettingsTab(AppDefaults &defaults, QWidget *parent = nullptr);
};

}  // namespace vornel::shell
