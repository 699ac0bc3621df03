/*
 * Stacks an optional head, the treatment switch and a slider list in one column. relist() works
 * out the slider rows from both the contract and the session's current recipe, so it runs on a new
 * contract and on each docChanged signal. setHead() changes only the head's own layout and leaves
 * the switch and the sliders alone.
 */
#include "develop/views/color_section_content.h"

#include "develop/inspector_params.h"
#include "develop/views/contract_slider_list.h"
#include "develop/views/treatment_control.h"
#include "kit/views/divider.h"
#include "session/edit_session.h"

#include <QVBoxLayout>

namespace vornel::develop {

namespace {
constexpr double colorDividerSpacing = 2;
// The first slider's label would otherwise sit on the switch's well.
constexpr int treatmentGap = 6;
}  // namespace

ColorSectionContent::ColorSectionContent(session::EditSession &session, const bridge::RecipeContract &contract,
                                         QWidget *parent)
    : QWidget(parent),
      session_(session),
      contract_(contract),
      head_(new QVBoxLayout),
      treatment_(new TreatmentControl(session, this)),
      list_(new ContractSliderList(session, this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  head_->setContentsMargins(0, 0, 0, 0);
  head_->setSpacing(0);
  // head_ has no parent until this call gives it to the column. It stays empty, and the switch
  // sits at the top, until setHead() fills it.
  column->addLayout(head_);
  column->addWidget(treatment_);
  column->addSpacing(treatmentGap);
  column->addWidget(list_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&session, &session::EditSession::docChanged, this, &ColorSectionContent::relist);
  relist();
}

void ColorSectionContent::setHead(QWidget *head) {
  while (QLayoutItem *item = head_->takeAt(0)) {
    // takeAt() only detaches the item, so the widget and the item are deleted separately, the
    // widget first because it is reached through the item. A head and its divider take two rounds;
    // a null head then leaves the layout empty.
    delete item->widget();
    delete item;
  }
  if (!head) return;
  head->setParent(this);
  head_->addWidget(head);
  head_->addWidget(new kit::Divider(colorDividerSpacing, this));
}

void ColorSectionContent::setContract(const bridge::RecipeContract &contract) {
  contract_ = contract;
  relist();
}

void ColorSectionContent::relist() { list_->setRows(plainRows(colorSectionParams(contract_, session_.doc().recipe))); }

}  // namespace vornel::develop
