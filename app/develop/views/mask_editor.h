#pragma once

// The selected mask's editor in the Masks panel: its title, Invert, the
// fourteen adjustments it adds inside the mask, then the brush settings (a
// brush mask) or its numeric geometry (folded, and folded again whenever an
// editor is made), and the luminance and colour limits with the colour pick.
// It reads the mask at `index` but writes through the session, which edits
// the selected mask: the panel shows it only for the selected index. Rows
// follow the document in place.

#include "develop/mask_overlay_model.h"
#include "develop/views/brush_controls.h"
#include "kit/views/bordered_button.h"
#include "kit/views/collapsible_section.h"

#include <QGradientStops>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QCheckBox;

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class ParamSlider;
}

namespace vornel::develop {

class MaskEditor : public QWidget {
  Q_OBJECT

 public:
  MaskEditor(session::EditSession &session, qsizetype index, QWidget *parent = nullptr);

  // The Hue slider's track, made once.
  static const QGradientStops &hueTrack();

  void setIndex(qsizetype index);
  // Follows the document: values, the title, which shape rows and whether
  // the colour rows show.
  void refresh();

  QString title() const { return title_; }
  QCheckBox *invertToggle() const { return invert_; }
  QCheckBox *colourLimitToggle() const { return colourLimit_; }
  // Every slider shown now, top to bottom.
  QList<kit::ParamSlider *> sliders() const;
  kit::ParamSlider *slider(const QString &label) const;
  // None for a brush mask.
  kit::SectionHeaderButton *geometryDisclosure() const { return disclosure_; }
  bool geometryExpanded() const { return geometryExpanded_; }
  BrushControls *brushControls() const { return brush_; }
  // None while the colour limit is off.
  kit::BorderedButton *pickButton() const { return pick_; }

 private:
  void build();
  void buildShapeRows(MaskShape shape);
  void buildGeometrySliders();
  void buildColourRows();
  void refreshPickTint();

  session::EditSession &session_;
  qsizetype index_;
  QString title_;
  QWidget *titleLabel_ = nullptr;
  QCheckBox *invert_ = nullptr;
  QList<kit::ParamSlider *> deltaSliders_;
  QWidget *shapeRows_ = nullptr;
  std::optional<MaskShape> shownShape_;
  QPointer<kit::SectionHeaderButton> disclosure_;
  QWidget *geometryRows_ = nullptr;
  QList<kit::ParamSlider *> geometrySliders_;
  bool geometryExpanded_ = false;
  QPointer<BrushControls> brush_;
  QList<kit::ParamSlider *> rangeSliders_;
  QCheckBox *colourLimit_ = nullptr;
  QWidget *colourRows_ = nullptr;
  QList<kit::ParamSlider *> colourSliders_;
  QPointer<kit::BorderedButton> pick_;
  bool colourOn_ = false;
};

}  // namespace vornel::develop
