/*
 * Keeps a vertical column of sliders in step with a list of rows. setRows takes over the slider of
 * a row that is unchanged in spec, label and indent, builds the others anew and lays them out in
 * the new order; follow passes document changes on to the sliders that stand. rows_ holds the
 * order and sliders_ the lookup by key, so setRows replaces both together.
 */
#include "develop/views/contract_slider_list.h"

#include "develop/views/contract_slider.h"
#include "session/edit_session.h"

#include <QSet>
#include <QVBoxLayout>

namespace vornel::develop {

QList<ContractSliderRow> plainRows(const QList<bridge::ParamSpec> &specs) {
  QList<ContractSliderRow> rows;
  for (const bridge::ParamSpec &spec : specs) rows.append({spec, spec.label, 0});
  return rows;
}

ContractSliderList::ContractSliderList(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&session, &session::EditSession::docChanged, this, &ContractSliderList::follow);
}

void ContractSliderList::setRows(const QList<ContractSliderRow> &given) {
  // One slider per key: a contract listing a key twice shows it once.
  QList<ContractSliderRow> rows;
  QSet<QString> keys;
  for (const ContractSliderRow &row : given) {
    if (!keys.contains(row.spec.name)) rows.append(row);
    keys.insert(row.spec.name);
  }
  if (rows == rows_) return;
  QHash<QString, ContractSliderRow> previous;
  for (const ContractSliderRow &row : std::as_const(rows_)) previous.insert(row.spec.name, row);

  // Deleting a layout item leaves its widget alive, so a kept slider can be added again at its new
  // place.
  QHash<QString, ContractSlider *> kept;
  while (QLayoutItem *item = column_->takeAt(0)) delete item;
  for (const ContractSliderRow &row : rows) {
    // take removes a reused slider from sliders_, so what remains there after the loop is what has
    // to go. If A is unchanged and B has a new label, A moves to kept while B's old slider stays
    // behind.
    ContractSlider *slider = previous.value(row.spec.name) == row ? sliders_.take(row.spec.name) : nullptr;
    if (!slider) slider = new ContractSlider(session_, row.spec, row.label, this);
    slider->setContentsMargins(row.indent, 0, 0, 0);
    column_->addWidget(slider);
    slider->show();
    kept.insert(row.spec.name, slider);
  }
  // Later: the change may come from inside one of these rows' own events.
  for (ContractSlider *gone : std::as_const(sliders_)) {
    gone->hide();
    gone->deleteLater();
  }
  sliders_ = std::move(kept);
  rows_ = rows;
}

QList<ContractSlider *> ContractSliderList::sliders() const {
  QList<ContractSlider *> ordered;
  for (const ContractSliderRow &row : rows_) ordered.append(sliders_.value(row.spec.name));
  return ordered;
}

void ContractSliderList::follow() {
  for (ContractSlider *slider : std::as_const(sliders_)) slider->follow();
}

}  // namespace vornel::develop
