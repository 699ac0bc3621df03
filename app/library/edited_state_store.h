#pragma once

#include "document/recipe.h"
#include "library/sidecar_scan_store.h"

namespace vornel::library {

// The photos whose edit document differs from the default look, for the
// smart collections of edited and unedited photos.
class EditedStateStore : public SidecarScanStore {
  Q_OBJECT
 public:
  explicit EditedStateStore(QObject *parent = nullptr) : SidecarScanStore(parent) {}

  bool hasEdits(const QString &path) const { return contains(path); }
  const QSet<QString> &editedPaths() const { return paths(); }

  void ensureScored(const QList<LibraryPhoto> &photos, const bridge::RecipeSidecarStore &recipeStore,
                    const bridge::Recipe &defaultRecipe);
  void set(const QString &path, bool hasEdits) { SidecarScanStore::set(path, hasEdits); }
};

}  // namespace vornel::library
