#pragma once

#include "document/edit_doc.h"
#include "bridge/recipe_contract.h"
#include "library/store/sync_scope.h"

#include <QSet>

#include <optional>

namespace vornel::library {

// The target document with what the scope selects taken from the source.
// Recipe values of the selected groups come from the source, else the
// default recipe, else the contract; without a contract every source value
// is taken. The applied preset's name always follows the source; spots and
// crop never do.
bridge::EditDoc scopedDoc(const bridge::EditDoc &source, const bridge::EditDoc &target, const SyncScope &scope,
                          const std::optional<bridge::RecipeContract> &contract, const bridge::Recipe &defaultRecipe);

// The target with the given recipe keys (source, else default, else 0) and,
// when asked, the source's curves; nothing else of it changes.
bridge::EditDoc autoSyncMerged(const bridge::EditDoc &target, const bridge::EditDoc &source, const QSet<QString> &keys,
                               bool includeCurves, const bridge::Recipe &defaultRecipe);

}  // namespace vornel::library
