#pragma once

#include "bridge/recipe_contract.h"
#include "kit/views/param_slider.h"

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// One recipe parameter as a slider row: label, range, step, default, format,
// help and track from its spec, its value read and written through the edit
// session (each drag one coalesced step), reset to the parameter's contract default.
class ContractSlider : public kit::ParamSlider {
  Q_OBJECT

 public:
  // `label` replaces the contract's label on screen only; history steps keep
  // the contract's label.
  ContractSlider(session::EditSession &session, const bridge::ParamSpec &spec, const QString &label,
                 QWidget *parent = nullptr);
  ContractSlider(session::EditSession &session, const bridge::ParamSpec &spec, QWidget *parent = nullptr)
      : ContractSlider(session, spec, spec.label, parent) {}

  const bridge::ParamSpec &spec() const { return spec_; }
  // Shows the bound value again when it differs from the one shown.
  void follow();

 private:
  bridge::ParamSpec spec_;
  double shown_;
};

}  // namespace vornel::develop
