#pragma once

#include "bridge/recipe_contract.h"

#include <QWidget>

class QVBoxLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class ContractSliderList;
class TreatmentControl;

// The Color section's body: a head for the white-balance controls, the
// colour or black-and-white switch, then the group's sliders without
// "monochrome", and without saturation, vibrance and hue in black and white.
class ColorSectionContent : public QWidget {
  Q_OBJECT

 public:
  ColorSectionContent(session::EditSession &session, const bridge::RecipeContract &contract, QWidget *parent = nullptr);

  // Puts `head` (the white-balance controls) above the switch, with a
  // divider between them; the body owns it.
  void setHead(QWidget *head);
  void setContract(const bridge::RecipeContract &contract);
  TreatmentControl *treatment() const { return treatment_; }
  ContractSliderList *list() const { return list_; }

 private:
  void relist();

  session::EditSession &session_;
  bridge::RecipeContract contract_;
  QVBoxLayout *head_;
  TreatmentControl *treatment_;
  ContractSliderList *list_;
};

}  // namespace vornel::develop
