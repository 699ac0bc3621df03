#include "develop/views/effects_content.h"

#include "develop/inspector_params.h"
#include "develop/views/contract_slider_list.h"

#include <QVBoxLayout>

namespace vornel::develop {

EffectsContent::EffectsContent(session::EditSession &session, const bridge::RecipeContract &contract, bool filmStock,
                               QWidget *parent)
    : QWidget(parent), contract_(contract), filmStock_(filmStock), list_(new ContractSliderList(session, this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(list_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  relist();
}

void EffectsContent::setContract(const bridge::RecipeContract &contract) {
  contract_ = contract;
  relist();
}

void EffectsContent::setFilmStock(bool filmStock) {
  filmStock_ = filmStock;
  relist();
}

void EffectsContent::relist() {
  QList<ContractSliderRow> rows;
  for (const EffectRow &row : effectRows(contract_, filmStock_)) {
    rows.append({row.spec, row.spec.label, row.indented ? int(effectSubRowIndent) : 0});
  }
  list_->setRows(rows);
}

}  // namespace vornel::develop
