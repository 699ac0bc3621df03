/*
 * Maps a section kind to a newly built widget bound to the given session. No parent is passed to
 * the widgets, so the caller has to take ownership, for instance by adding the result to a layout.
 */
#include "develop/views/inspector_section_content.h"

#include "develop/views/color_mix_content.h"
#include "develop/views/color_section_content.h"
#include "develop/views/effects_content.h"
#include "develop/views/grading_wheels_content.h"
#include "develop/views/instrument_panel.h"
#include "develop/views/lens_controls.h"
#include "develop/views/lut_controls.h"
#include "develop/views/param_group_sliders.h"
#include "develop/views/stamp_controls.h"
#include "develop/views/tone_curve_content.h"
#include "develop/views/white_balance_controls.h"

namespace vornel::develop {

using SectionKind = InspectorSectionKind;

QWidget *makeSectionContent(InspectorSectionKind kind, session::EditSession &session,
                            const bridge::RecipeContract &contract, bool filmStock) {
  // There is no default case, so a compiler that checks enum switches can point out a kind without
  // a case.
  switch (kind) {
    // Light, Detail and Calibration share one widget class and differ only in the group text
    // passed to it.
    case SectionKind::Light: return new ParamGroupSliders(session, contract, QStringLiteral("Light"));
    case SectionKind::Color: {
      auto *color = new ColorSectionContent(session, contract);
      // The white balance controls are handed over before the widget is returned, so the caller
      // receives a single widget for both.
      color->setHead(new WhiteBalanceControls(session));
      return color;
    }
    case SectionKind::Effects: return new EffectsContent(session, contract, filmStock);
    case SectionKind::Detail: return new ParamGroupSliders(session, contract, QStringLiteral("Detail"));
    case SectionKind::ToneCurve: return new ToneCurveContent(session, contract);
    case SectionKind::ColorMix: return new ColorMixContent(session, contract);
    case SectionKind::Calibration: return new ParamGroupSliders(session, contract, QStringLiteral("Calibration"));
    case SectionKind::Grading: return new GradingWheelsContent(session);
    case SectionKind::Optics: return new LensControls(session);
    case SectionKind::CreativeLut: return new LutControls(session);
    case SectionKind::DateStamp: return new StampControls(session);
    case SectionKind::Scope: return new InstrumentPanel(session);
  }
  // Reached only by a value that matches no case. LazyBody accepts a null content and then stays
  // empty.
  return nullptr;
}

}  // namespace vornel::develop
