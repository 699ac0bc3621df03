/*
 * Builds the titles, symbols and selection flags of the mask and spot chips from the document's
 * lists. Both chip functions walk their list in order, so chip i stands for entry i, and callers
 * can use a chip's position as the index to select or delete. They return fresh values and leave
 * the document as it is.
 */
#include "develop/tool_chips.h"

#include "develop/mask_overlay_model.h"

namespace vornel::develop {

namespace {

const QString middleDot = QStringLiteral(" \u00b7 ");

}  // namespace

QString maskKindTitle(const QString &kind) {
  QString title = kind.toLower();
  bool wordStart = true;
  for (QChar &c : title) {
    if (wordStart) c = c.toUpper();
    // A letter is upper-cased only after a character that is neither letter nor digit: "soft-EDGE
    // 2b" becomes "Soft-Edge 2b".
    wordStart = !c.isLetterOrNumber();
  }
  return title;
}

QString maskKindSymbol(const QString &kind) {
  switch (maskShape(kind)) {
    case MaskShape::Linear: return QStringLiteral("line.diagonal");
    case MaskShape::Brush: return QStringLiteral("paintbrush.pointed");
    case MaskShape::Radial: break;
  }
  return QStringLiteral("circle.dashed");
}

QString maskEditorTitle(qsizetype index, const QString &kind) {
  return QStringLiteral("Mask ") + QString::number(index + 1) + middleDot + maskKindTitle(kind);
}

QString strokeCountText(qsizetype count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" stroke") : QStringLiteral(" strokes"));
}

QList<ToolChipM> maskChips(const bridge::EditDoc &doc) {
  QList<ToolChipM> chips;
  for (qsizetype i = 0; i < doc.masks.size(); ++i) {
    const bridge::LocalMaskM &mask = doc.masks[i];
    QString title = QString::number(i + 1) + middleDot + maskKindTitle(mask.kind);
    if (mask.inverted) title += QStringLiteral(" (inv)");
    // The selected index counts from 0 and the labels from 1, so index 2 marks the chip numbered
    // 3.
    chips.append({title, maskKindSymbol(mask.kind), doc.selectedMaskIndex == i,
                  QStringLiteral("Delete Mask ") + QString::number(i + 1)});
  }
  return chips;
}

QList<ToolChipM> spotChips(const bridge::EditDoc &doc) {
  QList<ToolChipM> chips;
  for (qsizetype i = 0; i < doc.spots.size(); ++i)
    chips.append({QStringLiteral("Spot ") + QString::number(i + 1), QStringLiteral("bandage"),
                  doc.selectedSpotIndex == i, QStringLiteral("Delete Spot ") + QString::number(i + 1)});
  return chips;
}

}  // namespace vornel::develop
