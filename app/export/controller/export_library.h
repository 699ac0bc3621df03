#pragma once

// What the export controller needs of the library that owns it: the status
// line, the engine, the sidecars, the default recipe, the file revealer and
// the photo open in Develop. The library store implements it.

#include "bridge/grading_engine.h"
#include "document/recipe.h"
#include "document/recipe_sidecar_store.h"
#include "export/export_options.h"
#include "export/photo_export.h"
#include "kit/toast_kind.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::exporting {

// The photo open in Develop.
struct OpenPhoto {
  QString id;    // the engine's
  QString path;  // of its file
  QString name;  // its file name
};

class ExportLibrary {
 public:
  virtual ~ExportLibrary() = default;

  // The object whose lifetime is the library's: the controller holds it
  // weakly and never calls a library that is gone.
  virtual QObject *libraryObject() = 0;

  // Shown in the status line, and as a toast when a kind is given.
  virtual void setStatus(const QString &text, std::optional<kit::ToastKind> toast) = 0;
  virtual bridge::GradingEngine &engine() = 0;
  virtual bridge::RecipeSidecarStore &recipeStore() = 0;
  virtual bridge::Recipe defaultRecipe() const = 0;
  // Shows the file selected in the desktop's file manager.
  virtual void revealFile(const QString &path) = 0;

  virtual std::optional<OpenPhoto> openPhoto() const = 0;
  // Exports the open photo's current document with these options, metadata
  // step included; answers on the GUI thread.
  virtual QFuture<ExportFailure> exportOpenPhoto(const QString &targetPath, const ExportOptionsM &options) = 0;
  // Commits the open photo's pending edit as one undo step.
  virtual void commitOpenPhoto(const QString &label) = 0;
};

}  // namespace vornel::exporting
