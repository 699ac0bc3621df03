/*
 * Shows the sliders of one parameter group, fixed at construction, by picking that group's
 * parameters from a contract and handing them to a slider list as rows; setContract repeats this
 * for a new contract.
 */
#include "develop/views/param_group_sliders.h"

#include "develop/inspector_params.h"
#include "develop/views/contract_slider_list.h"

#include <QVBoxLayout>

namespace vornel::develop {

ParamGroupSliders::ParamGroupSliders(session::EditSession &session, const bridge::RecipeContract &contract,
                                     const QString &group, QWidget *parent)
    : QWidget(parent), group_(group), list_(new ContractSliderList(session, this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(list_);
  // The fixed vertical policy holds the height at the size hint, so spare room in the panel does
  // not stretch the list.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setContract(contract);
}

void ParamGroupSliders::setContract(const bridge::RecipeContract &contract) {
  list_->setRows(plainRows(inspectorParams(contract, group_)));
}

}  // namespace vornel::develop
