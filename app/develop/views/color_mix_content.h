#pragma once

#include "bridge/recipe_contract.h"
#include "develop/inspector_params.h"

#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class SegmentedWell;
}

namespace vornel::develop {

class ContractSliderList;

// The eight-band colour mixer: a Hue / Sat / Lum switch over one slider per
// band the contract holds for that property, each labelled by its band. The
// property shown is this view's own and starts on Hue; switching it writes
// nothing.
class ColorMixContent : public QWidget {
  Q_OBJECT

 public:
  ColorMixContent(session::EditSession &session, const bridge::RecipeContract &contract, QWidget *parent = nullptr);

  void setContract(const bridge::RecipeContract &contract);
  ColorMixDim dim() const { return dim_; }
  kit::SegmentedWell *dimSwitch() const { return dimSwitch_; }
  ContractSliderList *list() const { return list_; }

 private:
  void relist();

  bridge::RecipeContract contract_;
  ColorMixDim dim_ = ColorMixDim::Hue;
  kit::SegmentedWell *dimSwitch_;
  ContractSliderList *list_;
};

}  // namespace vornel::develop
