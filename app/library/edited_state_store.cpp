/*
 * Scores photos as edited by handing the inherited scan a test for each sidecar.
 */
#include "library/edited_state_store.h"

namespace vornel::library {

void EditedStateStore::ensureScored(const QList<LibraryPhoto> &photos, const bridge::RecipeSidecarStore &recipeStore,
                                    const bridge::Recipe &defaultRecipe) {
  // The test holds its own copy of defaultRecipe, so it can outlive this call.
  scan(photos, recipeStore.storageDirectory(),
       [defaultRecipe](const bridge::RecipeSidecar &sidecar) { return sidecar.toEditDoc().hasEdits(defaultRecipe); });
}

}  // namespace vornel::library
