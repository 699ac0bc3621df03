/*
 * Shows one slider per band for the chosen colour property and sets the rows again when the
 * property or the contract changes. The switch reads and writes dim_ through a binding whose
 * setter ends in relist(), and setContract() ends there too, so the rows come from contract_ and
 * dim_ together. The constructor makes the first relist() call itself.
 */
#include "develop/views/color_mix_content.h"

#include "develop/views/contract_slider_list.h"
#include "kit/views/segmented_well.h"

#include <QVBoxLayout>

namespace vornel::develop {

namespace {

QList<kit::SegmentedWell::Option> dimOptions() {
  QList<kit::SegmentedWell::Option> options;
  // The property travels as an int inside the QVariant, and the switch's binding casts it back, so
  // the options and the binding's getter and setter must keep the same encoding.
  for (ColorMixDim dim : allColorMixDims) options.append({rawValue(dim), QVariant::fromValue(int(dim))});
  return options;
}

}  // namespace

ColorMixContent::ColorMixContent(session::EditSession &session, const bridge::RecipeContract &contract, QWidget *parent)
    : QWidget(parent), contract_(contract), list_(new ContractSliderList(session, this)) {
  dimSwitch_ = new kit::SegmentedWell(dimOptions(),
                                      kit::Binding<QVariant>{[this] { return QVariant::fromValue(int(dim_)); },
                                                             [this](const QVariant &value) {
                                                               // dim_ has to change first, because relist() reads
                                                               // it to choose the rows.
                                                               dim_ = ColorMixDim(value.toInt());
                                                               relist();
                                                             }},
                                      kit::SegmentedWell::Scale::Regular, std::nullopt, {}, this);
  dimSwitch_->fillWidth();
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(dimSwitch_);
  column->addWidget(list_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  relist();
}

void ColorMixContent::setContract(const bridge::RecipeContract &contract) {
  contract_ = contract;
  relist();
}

void ColorMixContent::relist() {
  QList<ContractSliderRow> rows;
  for (const ColorMixRow &row : colorMixRows(contract_, dim_)) rows.append({row.spec, row.bandLabel, 0});
  list_->setRows(rows);
}

}  // namespace vornel::develop
