#pragma once

#include "bridge/recipe_contract.h"

#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class StrengthRow;
}

namespace vornel::develop {

class ContractSliderList;

// The Effects section's body: while a preset is applied its strength row,
// then the effect sliders in their fixed order, the secondary vignette and
// grain rows indented, grain first while a film stock is being applied.
class EffectsContent : public QWidget {
  Q_OBJECT

 public:
  EffectsContent(session::EditSession &session, const bridge::RecipeContract &contract, bool filmStock,
                 QWidget *parent = nullptr);

  void setContract(const bridge::RecipeContract &contract);
  void setFilmStock(bool filmStock);
  ContractSliderList *list() const { return list_; }
  // None while no preset is applied.
  kit::StrengthRow *strengthRow() const { return strengthRow_; }

 private:
  void relist();
  void rebuildStrengthRow();

  session::EditSession &session_;
  bridge::RecipeContract contract_;
  bool filmStock_;
  QWidget *head_;
  kit::StrengthRow *strengthRow_ = nullptr;
  ContractSliderList *list_;
};

}  // namespace vornel::develop
