#pragma once

#include "bridge/recipe_contract.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class ContractSliderList;
class CurveEditorView;

// The Tone Curve body nested in Light: the curve editor on top, then the
// parametric sliders of the contract group "Curve". While it is on screen
// the session knows the curve editor is visible.
class ToneCurveContent : public QWidget {
  Q_OBJECT

 public:
  ToneCurveContent(session::EditSession &session, const bridge::RecipeContract &contract, QWidget *parent = nullptr);
  ~ToneCurveContent() override;

  void setContract(const bridge::RecipeContract &contract);
  ContractSliderList *list() const { return list_; }
  CurveEditorView *editor() const { return editor_; }

 protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  void setEditorVisible(bool visible);

  QPointer<session::EditSession> session_;
  CurveEditorView *editor_;
  ContractSliderList *list_;
};

}  // namespace vornel::develop
