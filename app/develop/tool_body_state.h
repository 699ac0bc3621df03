#pragma once

// What the inspector's creative-LUT body and crop panel show for a
// document, apart from their widgets.

#include "document/crop.h"
#include "document/edit_doc.h"

#include <QList>
#include <QString>

#include <optional>

namespace vornel::develop {

struct LutBodyState {
  QString loadTitle;  // "Load .cube…" or "Replace…"
  bool showsClear = false;
  QString nameLine;
  bool showsAmount = false;
  bool operator==(const LutBodyState &) const = default;
};
LutBodyState lutBodyState(const bridge::EditDoc &doc);

struct CropAspect {
  QString title;
  std::optional<double> ratio;  // width ÷ height as shown; none is free
};
// "Free", "1:1", "4:5", "5:4", "3:2", "2:3", "16:9", in that order.
const QList<CropAspect> &cropAspects();
// Nothing to reset while the crop is the identity.
inline bool cropResetEnabled(const bridge::CropM &crop) { return !crop.isIdentity(); }

}  // namespace vornel::develop
