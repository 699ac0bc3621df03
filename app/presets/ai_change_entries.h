#pragma once

// The AI card's change pills: the parameters an AI proposal moved most, with
// their labels and signed changes, and the inspector sections that lead to
// a parameter's group.

#include "document/recipe.h"
#include "bridge/recipe_contract.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::presets {

struct AIChangeEntry {
  QString name{};
  QString label{};
  QString delta{};  // "%+.2f"
  bool up = false;

  bool operator==(const AIChangeEntry &) const = default;
};

inline constexpr qsizetype maxChangeEntries = 6;

// Changes of more than 0.02 except white balance, largest first (equal sizes
// by name), at most six; labels from the contract, else the name.
QList<AIChangeEntry> changedParams(const bridge::Recipe &base, const bridge::Recipe &proposed,
                                   const std::optional<bridge::RecipeContract> &contract);

// The inspector sections to unfold, in order, to show a display group.
QStringList sectionsLeadingTo(const QString &displayGroup);

}  // namespace vornel::presets
