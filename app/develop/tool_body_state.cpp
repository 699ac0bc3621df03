/*
 * Derives the creative-LUT panel's texts and flags from the document and supplies the fixed list
 * of crop ratios.
 */
#include "develop/tool_body_state.h"

namespace vornel::develop {

LutBodyState lutBodyState(const bridge::EditDoc &doc) {
  // The button title and both flags follow the LUT itself, while the name line follows lutName
  // alone.
  const bool loaded = doc.lut.has_value();
  return {.loadTitle = loaded ? QStringLiteral("Replace\u2026") : QStringLiteral("Load .cube\u2026"),
          .showsClear = loaded,
          .nameLine = doc.lutName.value_or(QStringLiteral("No LUT loaded")),
          .showsAmount = loaded};
}

const QList<CropAspect> &cropAspects() {
  // Ratios are width over height, so 4:5 is 0.8 and 5:4 is 1.25.
  static const QList<CropAspect> aspects{
      {QStringLiteral("Free"), std::nullopt}, {QStringLiteral("1:1"), 1.0}, {QStringLiteral("4:5"), 0.8},
      {QStringLiteral("5:4"), 1.25},          {QStringLiteral("3:2"), 1.5}, {QStringLiteral("2:3"), 2.0 / 3.0},
      {QStringLiteral("16:9"), 16.0 / 9.0},
  };
  return aspects;
}

}  // namespace vornel::develop
