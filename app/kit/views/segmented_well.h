#pragma once

#include "kit/binding.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace vornel::kit {

class WellSegment;

// A small sunken well of flat segments, one per option; the segment whose
// value equals the bound selection is highlighted. A click writes the
// segment's value, even when it is already selected. Call refresh() when the
// selection changes elsewhere.
class SegmentedWell : public QWidget {
  Q_OBJECT

 public:
  enum class Scale { Regular, Micro };

  struct Option {
    QString label;
    QVariant value;
  };

  // `icon` maps a value to a symbol name; with it, segments show symbols and
  // carry their labels as tooltips.
  SegmentedWell(QList<Option> options, Binding<QVariant> selection, Scale scale = Scale::Regular,
                std::optional<double> minSegmentWidth = std::nullopt,
                std::function<QString(const QVariant &)> icon = {}, QWidget *parent = nullptr);

  void refresh();
  QList<QAbstractButton *> segments() const;
  // Spans the width it is given, the segments sharing it equally.
  void fillWidth();

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QList<Option> options_;
  Binding<QVariant> selection_;
  Scale scale_;
  QList<WellSegment *> segments_;
};

}  // namespace vornel::kit
