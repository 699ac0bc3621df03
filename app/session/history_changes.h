#pragma once

#include "document/edit_doc.h"
#include "document/history_step.h"
#include "bridge/recipe_contract.h"

#include <QList>

#include <optional>

namespace vornel::session {

// What changed from one document to the next, one line per recipe value
// (keys in text order) and then one per other part of the edit, in the
// display format of the contract's parameter where there is one.
QList<bridge::HistoryChange> historyChangeList(const bridge::EditDoc &before, const bridge::EditDoc &after,
                                               const bridge::Recipe &defaultRecipe,
                                               const std::optional<bridge::RecipeContract> &contract);

}  // namespace vornel::session
