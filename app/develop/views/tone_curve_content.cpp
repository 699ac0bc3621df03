#include "develop/views/tone_curve_content.h"

#include "develop/inspector_params.h"
#include "develop/views/contract_slider_list.h"
#include "session/edit_session.h"

#include <QVBoxLayout>

namespace vornel::develop {

ToneCurveContent::ToneCurveContent(session::EditSession &session, const bridge::RecipeContract &contract,
                                   QWidget *parent)
    : QWidget(parent), session_(&session), editorSlot_(new QVBoxLayout), list_(new ContractSliderList(session, this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  editorSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(editorSlot_);
  column->addWidget(list_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setContract(contract);
}

// Folding Light destroys this body without hiding it first.
ToneCurveContent::~ToneCurveContent() { setEditorVisible(false); }

void ToneCurveContent::setContract(const bridge::RecipeContract &contract) {
  list_->setRows(plainRows(contractGroupParams(contract, QStringLiteral("Curve"))));
}

void ToneCurveContent::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  setEditorVisible(true);
}

void ToneCurveContent::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  setEditorVisible(false);
}

void ToneCurveContent::setEditorVisible(bool visible) {
  if (session_) session_->viewport().setCurveEditorVisible(visible);
}

}  // namespace vornel::develop
