#pragma once

// What the edit session asks of the library that drives it: the status line
// and feedback channels, the sidecar store, the edited-state mark, the
// graded thumbnails, the export options, the parameter contract and the
// automatic settings sync. The library store
// implements it; the session holds it weakly, through libraryObject(), and
// leaves the library's part of its work out while none is bound.

#include "document/recipe.h"
#include "bridge/recipe_contract.h"
#include "export/export_options.h"
#include "kit/toast_kind.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <optional>

class QObject;

namespace vornel::bridge {
class RecipeSidecarStore;
}

namespace vornel::session {

class SessionLibrary {
 public:
  virtual ~SessionLibrary() = default;

  // The object whose lifetime is the library's: the session stops using the
  // library once it is destroyed.
  virtual QObject *libraryObject() = 0;

  // Replaces the status line's text until it is assigned again.
  virtual void setStatusMessage(const QString &text) = 0;
  // A transient status text and, with a kind, the same text as a toast.
  virtual void setStatus(const QString &text, std::optional<kit::ToastKind> toast) = 0;
  // A one-line confirmation on the action HUD.
  virtual void showActionHUD(const QString &text) = 0;

  virtual bridge::RecipeSidecarStore &recipeStore() = 0;
  // Records (true) or clears (false) the photo among the edited ones.
  virtual void setEdited(const QString &photoPath, bool hasEdits) = 0;

  // The library's graded thumbnail of the photo was rendered from a document
  // with this render hash.
  virtual bool gradedThumbIsUpToDate(const QString &photoPath, const QString &renderHash) const = 0;
  virtual void storeGradedThumb(const QImage &image, const QString &photoPath, const QString &renderHash) = 0;

  // What an export of the open photo uses when its caller gives no options.
  virtual exporting::ExportOptionsM exportOptions() const = 0;

  // None until the engine's contract was read.
  virtual std::optional<bridge::RecipeContract> contract() const = 0;
  virtual bridge::Recipe defaultRecipe() const = 0;

  virtual bool autoSyncEnabled() const = 0;
  // Copies those recipe values (and the curves when asked) of the open photo
  // to the other selected photos.
  virtual void autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) = 0;
};

}  // namespace vornel::session
