#pragma once

// The state behind LibraryStore, for its own source files only.

#include "account/entitlements.h"
#include "document/edit_doc.h"
#include "bridge/grading_engine.h"
#include "bridge/preset_info.h"
#include "basics/proof_mode.h"
#include "document/recipe_sidecar_store.h"
#include "export/controller/export_controller.h"
#include "export/controller/export_library.h"
#include "kit/action_hud_center.h"
#include "kit/toast_center.h"
#include "library/cull_store.h"
#include "library/edited_state_store.h"
#include "library/folder_model.h"
#include "library/graded_thumb_cache.h"
#include "library/recent_items_store.h"
#include "library/sharpness_store.h"
#include "library/store/cull_writer.h"
#include "library/store/develop_clipboard.h"
#include "library/store/file_actions.h"
#include "library/store/grid_state.h"
#include "library/store/library_batch_history.h"
#include "library/store/library_store.h"
#include "library/store/library_store_seams.h"
#include "library/synced_today_store.h"
#include "presets/preset_agent_session.h"
#include "presets/preset_store.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "basics/sidebar_route.h"
#include "basics/workspace_module.h"

#include <QTimer>

namespace vornel::library {

// The store as the edit session and the export controller see it; the
// photo open in Develop is theirs only, beside the open panel's openPhoto().
class LibraryStore::Services final : public session::SessionLibrary, public exporting::ExportLibrary {
 public:
  explicit Services(LibraryStore &store) : store_(store) {}

  QObject *libraryObject() override { return &store_; }
  void setStatusMessage(const QString &text) override { store_.setStatusMessage(text); }
  void setStatus(const QString &text, std::optional<kit::ToastKind> toast) override { store_.setStatus(text, toast); }
  void showActionHUD(const QString &text) override { store_.showActionHUD(text); }
  bridge::GradingEngine &engine() override { return store_.engine(); }
  bridge::RecipeSidecarStore &recipeStore() override { return store_.recipeStore(); }
  void setEdited(const QString &photoPath, bool hasEdits) override { store_.setEdited(photoPath, hasEdits); }
  bool gradedThumbIsUpToDate(const QString &photoPath, const QString &renderHash) const override {
    return store_.gradedThumbIsUpToDate(photoPath, renderHash);
  }
  void storeGradedThumb(const QImage &image, const QString &photoPath, const QString &renderHash) override {
    store_.storeGradedThumb(image, photoPath, renderHash);
  }
  exporting::ExportOptionsM exportOptions() const override { return store_.exportOptions(); }
  std::optional<bridge::RecipeContract> contract() const override { return store_.contract(); }
  bridge::Recipe defaultRecipe() const override { return store_.defaultRecipe(); }
  bool autoSyncEnabled() const override { return store_.autoSyncEnabled(); }
  void autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) override {
    store_.autoSyncBroadcast(keys, includeCurves);
  }
  void revealFile(const QString &path) override { store_.revealFile(path); }
  std::optional<exporting::OpenPhoto> openPhoto() const override;
  QFuture<exporting::ExportFailure> exportOpenPhoto(const QString &targetPath,
                                                    const exporting::ExportOptionsM &options) override;
  void commitOpenPhoto(const QString &label) override;

 private:
  LibraryStore &store_;
};

// In the order the store makes them: the engine, the channels and the stores
// first, the edit session once the engine's contract is known.
struct LibraryStore::Private {
  Private(LibraryStore &store, std::shared_ptr<bridge::GradingEngine> engine, account::AuthClient &auth,
          shell::AppDefaults &defaults, Seams &seams);

  std::shared_ptr<bridge::GradingEngine> engine;
  std::optional<bridge::RecipeContract> contract;
  QList<bridge::PresetInfo> presets;
  bridge::Recipe defaultRecipe;
  QString statusMessage = QStringLiteral("Open a photo to begin");
  kit::ToastCenter toasts;
  kit::ActionHUDCenter actionHUD;
  std::unique_ptr<FolderModel> folders;
  bridge::RecipeSidecarStore recipeStore;
  presets::PresetStore presetStore;
  GradedThumbCache gradedThumbCache;
  account::AuthClient &auth;
  account::Entitlements entitlements;
  presets::PresetAgentSession agent;
  int focusAIRequestToken = 0;
  bridge::ProofMode proofMode = bridge::ProofMode::off();
  CullStore cullStore;
  SharpnessStore sharpnessStore;
  EditedStateStore editedStateStore;
  SyncedTodayStore syncedTodayStore;
  std::unique_ptr<RecentItemsStore> recentItems;
  shell::WorkspaceModule module = shell::WorkspaceModule::Library;
  std::optional<shell::SidebarRoute> sidebarSelection;
  int probeTick = 0;
  int sidebarToggleRequest = 0;
  GridState grid;
  LibraryBatchHistory batchHistory;
  bool autoAdvance = false;
  std::unique_ptr<session::EditSession> session;
  exporting::ExportController exportController;
  shell::AppDefaults &defaults;
  QTimer statusClear;
  std::optional<bridge::EditDoc> previousDevelopDoc;
  DevelopClipboard clipboard;
  FileActions fileActions;

  std::shared_ptr<PhotoOpenPanel> openPanel;
  std::shared_ptr<ScreenProfileSource> screen;
  ThumbnailProvider &thumbnails;

  Services services;
  // Listens from the store's making, before its first write.
  std::unique_ptr<BackupSettling> settling;
  bool settlingStarted = false;
  // The open that reads the Develop photo anew after it was put right; 0
  // before the first. While it is the current open, an open on its way is
  // none the user asked for.
  int readAnewGeneration = 0;

  // Last, so it finishes its queue before anything it reports to goes.
  CullWriter cullWriter;
};

}  // namespace vornel::library
