#pragma once

#include "bridge/recipe_contract.h"

#include <QString>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class ContractSliderList;

// The body of a plain inspector section: one slider per parameter of a
// display group, in contract order, with no header or spacing of its own.
class ParamGroupSliders : public QWidget {
  Q_OBJECT

 public:
  ParamGroupSliders(session::EditSession &session, const bridge::RecipeContract &contract, const QString &group,
                    QWidget *parent = nullptr);

  // Keeps every row whose spec is unchanged.
  void setContract(const bridge::RecipeContract &contract);
  const QString &group() const { return group_; }
  ContractSliderList *list() const { return list_; }

 private:
  QString group_;
  ContractSliderList *list_;
};

}  // namespace vornel::develop
