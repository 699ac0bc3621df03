#pragma once

// A one-line hint in an inspector panel, shown as given.

#include <QLabel>

namespace vornel::develop {

class InspectorHint : public QLabel {
  Q_OBJECT

 public:
  explicit InspectorHint(const QString &text, QWidget *parent = nullptr);
};

}  // namespace vornel::develop
