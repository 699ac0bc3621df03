#pragma once

// One short sentence saying what an edit did, from the recipe before and
// after: the few largest changes in plain words ("Brighter exposure, lifted
// shadows, warmer white balance.").

#include "document/recipe.h"

#include <QString>

#include <optional>

namespace vornel::presets::EditNarration {

// Changes of more than 0.04, largest first (equal sizes by name); the first
// `limit` of them are narrated, those without words dropped. Nothing when no
// phrase is left.
std::optional<QString> summary(const bridge::Recipe &base, const bridge::Recipe &proposed, qsizetype limit = 3);
// The words for one parameter's change (after minus before).
std::optional<QString> phrase(const QString &name, double delta);

}  // namespace vornel::presets::EditNarration
