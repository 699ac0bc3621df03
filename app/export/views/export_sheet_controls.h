#pragma once

// The export sheet's column of options: saved export presets, format and
// quality or bit depth, long edge, resolution, naming, colour space and
// metadata. It keeps nothing: each control reads the controller's options
// and writes its one field straight back, and refresh() shows them again.

#include "export/export_preset.h"

#include <QList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace vornel::kit {
class ParamSlider;
class SegmentedWell;
}  // namespace vornel::kit

namespace vornel::exporting {

class ExportController;

class ExportSheetControls : public QWidget {
  Q_OBJECT

 public:
  explicit ExportSheetControls(ExportController &controller, QWidget *parent = nullptr);

  // Shows the controller's options, presets and presentation again.
  void refresh();

  QMenu *presetsMenu() const { return presetsMenu_; }

 private:
  template <class Change>
  void write(Change change);
  void rebuildPresetsMenu();
  void commitCustomEdge();

  ExportController &controller_;
  std::optional<QList<ExportPreset>> shownPresets_;
  QToolButton *presetsButton_;
  QMenu *presetsMenu_;
  kit::SegmentedWell *format_;
  kit::ParamSlider *quality_;
  QWidget *bitDepthRow_;
  kit::SegmentedWell *bitDepth_;
  QComboBox *edgePicker_;
  QWidget *customEdgeRow_;
  QLineEdit *customEdge_;
  QComboBox *dpi_;
  QLineEdit *suffix_;
  QLabel *namingLine_;
  QWidget *clashRow_;
  QComboBox *clash_;
  QComboBox *colorSpace_;
  QCheckBox *includeMetadata_;
  QCheckBox *includeLocation_;
};

}  // namespace vornel::exporting
