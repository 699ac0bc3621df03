#include "develop/views/inspector_section_content.h"

#include "develop/views/color_mix_content.h"
#include "develop/views/color_section_content.h"
#include "develop/views/effects_content.h"
#include "develop/views/param_group_sliders.h"
#include "develop/views/tone_curve_content.h"
#include "develop/views/white_balance_controls.h"

namespace vornel::develop {

using Kind = InspectorSectionKind;

QWidget *makeSectionContent(InspectorSectionKind kind, session::EditSession &session,
                            const bridge::RecipeContract &contract, bool filmStock) {
  switch (kind) {
    case Kind::Light:
      return new ParamGroupSliders(session, contract, QStringLiteral("Light"));
    case Kind::Color: {
      auto *color = new ColorSectionContent(session, contract);
      color->setHead(new WhiteBalanceControls(session));
      return color;
    }
    case Kind::Effects:
      return new EffectsContent(session, contract, filmStock);
    case Kind::Detail:
      return new ParamGroupSliders(session, contract, QStringLiteral("Detail"));
    case Kind::ToneCurve:
      return new ToneCurveContent(session, contract);
    case Kind::ColorMix:
      return new ColorMixContent(session, contract);
    case Kind::Calibration:
      return new ParamGroupSliders(session, contract, QStringLiteral("Calibration"));
    // Built elsewhere, placed when they exist.
    case Kind::Scope:
    case Kind::Optics:
    case Kind::CreativeLut:
    case Kind::DateStamp:
    case Kind::Grading:
      break;
  }
  return nullptr;
}

}  // namespace vornel::develop
