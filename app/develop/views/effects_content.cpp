/*
 * Fills a column with two parts: a head that is emptied and refilled when the session's active
 * preset target changes, and a slider list that is handed a fresh set of rows. A change of
 * strength alone only refreshes the row already there. The contract and the film stock flag are
 * kept as members, so either setter can rebuild from its new value and the other one's last.
 */
#include "develop/views/effects_content.h"

#include "develop/inspector_params.h"
#include "develop/views/contract_slider_list.h"
#include "kit/views/divider.h"
#include "kit/views/strength_row.h"
#include "session/edit_session.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vornel::develop {

namespace {
constexpr double effectsDividerSpacing = 2;
}

EffectsContent::EffectsContent(session::EditSession &session, const bridge::RecipeContract &contract, bool filmStock,
                               QWidget *parent)
    : QWidget(parent),
      session_(session),
      contract_(contract),
      filmStock_(filmStock),
      head_(new QWidget(this)),
      list_(new ContractSliderList(session, this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *head = new QVBoxLayout(head_);
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(0);
  column->addWidget(head_);
  column->addWidget(list_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&session, &session::EditSession::activePresetTargetChanged, this, &EffectsContent::rebuildStrengthRow);
  connect(&session, &session::EditSession::presetStrengthChanged, this, [this] {
    if (strengthRow_) strengthRow_->refresh();
  });
  rebuildStrengthRow();
  relist();
}

void EffectsContent::rebuildStrengthRow() {
  // Taking an item out of a layout frees neither it nor its widget, so both are deleted here, the
  // widget first while the item can still name it.
  while (QLayoutItem *item = head_->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The presetStrengthChanged handler tests this pointer, so it must not keep pointing at the
  // deleted row when no new one is made.
  strengthRow_ = nullptr;
  head_->setVisible(session_.activePresetTarget().has_value());
  if (!session_.activePresetTarget()) return;
  // The row's closures hold a guarded pointer: once the session is gone a read gives 1.0 and a
  // write does nothing.
  const QPointer<session::EditSession> session(&session_);
  strengthRow_ = new kit::StrengthRow(filmStock_ ? QStringLiteral("Strength") : QStringLiteral("Preset Strength"),
                                      kit::ValueBinding{[session] { return session ? session->presetStrength() : 1.0; },
                                                        [session](double value) {
                                                          if (session) session->applyPresetStrength(value);
                                                        }},
                                      head_);
  strengthRow_->setObjectName(QStringLiteral("develop.inspector.presetStrength"));
  auto *divider = new kit::Divider(effectsDividerSpacing, head_);
  head_->layout()->addWidget(strengthRow_);
  head_->layout()->addWidget(divider);
  // Made while the body is on screen: shown now, not on a later turn.
  strengthRow_->show();
  divider->show();
}

void EffectsContent::setContract(const bridge::RecipeContract &contract) {
  contract_ = contract;
  relist();
}

void EffectsContent::setFilmStock(bool filmStock) {
  filmStock_ = filmStock;
  // The flag picks the strength row's label as well as the slider order, so both parts are made
  // again.
  rebuildStrengthRow();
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
