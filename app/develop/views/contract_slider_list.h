#pragma once

#include "bridge/recipe_contract.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class ContractSlider;

// One row of a slider column: the contract parameter, the label shown, the
// leading indent.
struct ContractSliderRow {
  bridge::ParamSpec spec{};
  QString label{};
  int indent = 0;

  bool operator==(const ContractSliderRow &) const = default;
};

// Specs under their own labels, unindented.
QList<ContractSliderRow> plainRows(const QList<bridge::ParamSpec> &specs);

// A column of contract sliders keyed by recipe key. A new row list reuses the
// slider of every unchanged row, so a row being dragged survives changes
// around it; values follow the edit session in place, only on the rows whose
// value changed.
class ContractSliderList : public QWidget {
  Q_OBJECT

 public:
  explicit ContractSliderList(session::EditSession &session, QWidget *parent = nullptr);

  void setRows(const QList<ContractSliderRow> &rows);
  const QList<ContractSliderRow> &rows() const { return rows_; }
  // In row order.
  QList<ContractSlider *> sliders() const;
  ContractSlider *slider(const QString &key) const { return sliders_.value(key); }

 private:
  void follow();

  session::EditSession &session_;
  QVBoxLayout *column_;
  QList<ContractSliderRow> rows_;
  QHash<QString, ContractSlider *> sliders_;
};

}  // namespace vornel::develop
