/*
 * Answers the session's queries from public fields that a test sets, and appends the session's
 * reports to public lists, in call order, for the test to read afterwards. Storing a graded
 * thumbnail also changes a later answer, because the up-to-date check compares against the hash
 * recorded then.
 */
#pragma once

// A library for the session to report to: it records what the session asks
// and keeps real recipe sidecars in a temporary folder.

#include "document/recipe_sidecar_store.h"
#include "session/session_library.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vornel::session::test {

class FakeLibrary final : public QObject, public SessionLibrary {
 public:
  explicit FakeLibrary(bridge::Recipe defaultRecipe = {});

  QObject *libraryObject() override { return this; }
  void setStatusMessage(const QString &text) override { statusMessages.append(text); }
  void setStatus(const QString &text, std::optional<kit::ToastKind> toast) override { statuses.append({text, toast}); }
  void showActionHUD(const QString &text) override { hudTexts.append(text); }
  bridge::RecipeSidecarStore &recipeStore() override { return *store; }
  void setEdited(const QString &photoPath, bool hasEdits) override { edited.append({photoPath, hasEdits}); }
  // Reports every photo up to date unless a test keeps graded thumbnails, so
  // the tests that count read-backs see only the canvas's.
  bool gradedThumbIsUpToDate(const QString &photoPath, const QString &renderHash) const override {
    // A photo never stored reads as an empty hash, so with keepsGradedThumbs set it is stale for
    // any non-empty renderHash. Once stored with hash "a" it is current for "a" and stale for "b".
    return !keepsGradedThumbs || gradedThumbHashes.value(photoPath) == renderHash;
  }
  void storeGradedThumb(const QImage &image, const QString &photoPath, const QString &renderHash) override {
    // The table keeps just the newest hash of a photo, while the list keeps each store, repeats
    // included.
    gradedThumbHashes.insert(photoPath, renderHash);
    gradedThumbStores.append({photoPath, image});
  }
  exporting::ExportOptionsM exportOptions() const override { return exportOptionsValue; }
  std::optional<bridge::RecipeContract> contract() const override { return contractValue; }
  bridge::Recipe defaultRecipe() const override { return defaultRecipe_; }
  bool autoSyncEnabled() const override { return autoSync; }
  void autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) override {
    broadcasts.append({keys, includeCurves});
  }

  // Must stay above store: members are built in this order and the store's path comes from the
  // folder. On destruction the store goes first and the folder after it.
  QTemporaryDir folder;
  std::unique_ptr<bridge::RecipeSidecarStore> store;
  bool autoSync = false;
  std::optional<bridge::RecipeContract> contractValue;
  bool keepsGradedThumbs = false;
  QHash<QString, QString> gradedThumbHashes;
  QList<QPair<QString, QImage>> gradedThumbStores;
  exporting::ExportOptionsM exportOptionsValue;

  QStringList statusMessages;
  QList<QPair<QString, std::optional<kit::ToastKind>>> statuses;
  QStringList hudTexts;
  QList<QPair<QString, bool>> edited;
  QList<QPair<QSet<QString>, bool>> broadcasts;

 private:
  bridge::Recipe defaultRecipe_;
};

}  // namespace vornel::session::test
