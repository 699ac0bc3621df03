#pragma once

#include <QWidget>

namespace vornel::shell {

class AppDefaults;

// The Export tab: the export sheet's starting format, JPEG quality and long
// edge, read by the export controller at launch.
class ExportSettingsTab : public QWidget {
  Q_OBJECT

 public:
  explicit ExportSettingsTab(AppDefaults &defaults, QWidget *parent = nullptr);
};

}  // namespace vornel::shell
