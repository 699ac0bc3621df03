#pragma once

#include "document/creative_lut.h"
#include "document/crop.h"
#include "document/curves.h"
#include "document/edit_state.h"
#include "document/local_mask.h"
#include "document/raw_white_balance.h"
#include "document/recipe.h"
#include "document/spot_heal.h"
#include "document/stamp.h"

#include <QList>
#include <QString>

#include <optional>

namespace vornel::bridge {

// The preset name that means no preset.
inline const QString noPresetName = QStringLiteral("None");

// The whole edit of one photo as the application holds it. A plain value:
// undo steps and versions each keep a full copy. Its stored form is the
// recipe sidecar; its parts travel to the engine in the request records.
struct EditDoc {
  Recipe recipe{};
  CurvesM curves = CurvesM::identity;
  std::optional<CreativeLutM> lut{};
  std::optional<QString> lutName{};
  QList<LocalMaskM> masks{};  // stacking order
  std::optional<qint64> selectedMaskIndex{};
  QList<SpotHealM> spots{};
  std::optional<qint64> selectedSpotIndex{};
  CropM crop{};
  StampM stamp{};
  QString selectedPreset = noPresetName;
  std::optional<RawWhiteBalanceM> rawWhiteBalance{};
  bool lensCorrection = false;
  double manualDistortion = 0;

  // What engine requests carry as `editState`. Masks of a kind the engine
  // does not know stay in the document but are left out here (with a line in
  // the render log), so one bad entry cannot make every render fail.
  EditStateM editState() const;
  // Curves moved, a LUT, masks or spots.
  bool hasEditState() const;
  // Whether the document differs from an untouched one with these defaults.
  bool hasEdits(const Recipe &defaultRecipe) const;
  // Whether the canvas must render by read-back instead of presenting:
  // `suppress` while the crop or masks tool hides the crop's framing,
  // `compareMode` while a before/after comparison is shown.
  bool requiresReadback(bool suppress, bool compareMode) const;
  // Stands for everything that shapes the graded image; compared for equality
  // only, within one run.
  QString renderHash() const;
  // A copy in which every number is finite, for values that come from
  // gestures and arithmetic: a non-finite recipe value becomes its default (0
  // when the defaults lack it), any other number its member's default; curve
  // points and brush points with a non-finite coordinate are dropped.
  EditDoc sanitized(const Recipe &defaultRecipe) const;

  bool operator==(const EditDoc &) const = default;
};

}  // namespace vornel::bridge
