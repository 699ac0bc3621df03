#pragma once

// The chip lists of the Masks and Heal panels as plain values: what each
// chip says, its symbol, whether it is the selected one and what its delete
// button is called. Chips are numbered from 1 by their place in the list.

#include "document/edit_doc.h"

#include <QList>
#include <QString>

namespace vornel::develop {

struct ToolChipM {
  QString title;
  QString symbol;
  bool selected = false;
  QString deleteLabel;

  bool operator==(const ToolChipM &) const = default;
};

// Each word (letters and digits) of a mask kind with its first letter upper-cased and the rest
// lower-cased: "gradient" → "Gradient".
QString maskKindTitle(const QString &kind);
// The symbol of a mask kind; any kind but "linear" and "brush" is drawn as a
// radial one.
QString maskKindSymbol(const QString &kind);
// "Mask 3 · Linear" for the mask at index 2.
QString maskEditorTitle(qsizetype index, const QString &kind);
// "0 strokes", "1 stroke", "12 strokes".
QString strokeCountText(qsizetype count);

QList<ToolChipM> maskChips(const bridge::EditDoc &doc);
QList<ToolChipM> spotChips(const bridge::EditDoc &doc);

}  // namespace vornel::develop
