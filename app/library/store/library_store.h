#pragma once

// The application's one library controller. It owns the engine's edit
// session and every library-side store, keeps the status line, the proof
// mode, the grid's visible order and the one photo selection, and opens
// photos in Develop. Views, menus and commands read it and call it. Lives on
// the GUI thread for the whole run.

#include "account/entitlements.h"
#include "bridge/grading_engine.h"
#include "bridge/preset_info.h"
#include "bridge/proof_mode.h"
#include "bridge/recipe_contract.h"
#include "bridge/recipe_sidecar_store.h"
#include "export/controller/export_controller.h"
#include "export/controller/export_library.h"
#include "export/controller/export_target.h"
#include "kit/action_hud_center.h"
#include "kit/toast_center.h"
#include "library/cull_store.h"
#include "library/day_group.h"
#include "library/edited_state_store.h"
#include "library/file_system_monitor.h"
#include "library/folder_model.h"
#include "library/graded_thumb_cache.h"
#include "library/grid_filter.h"
#include "library/grid_selection_mode.h"
#include "library/grid_sort.h"
#include "library/security_scoped_bookmarks.h"
#include "library/sharpness_store.h"
#include "library/store/cull_writer.h"
#include "library/store/library_batch_transaction.h"
#include "library/store/sync_scope.h"
#include "library/store/visible_order.h"
#include "library/synced_today_store.h"
#include "presets/preset_agent_session.h"
#include "presets/preset_store.h"
#include "session/session_library.h"
#include "shell/core/sidebar_route.h"
#include "shell/core/workspace_module.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vornel::account {
class AuthClient;
}

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::session {
class EditSession;
}

class QFileInfo;

namespace vornel::library {

class FileRevealing;
class LibraryDialogs;
class PhotoOpenPanel;
class RecentItemsStore;
class ScreenProfileSource;
class ThumbnailProvider;

class LibraryStore : public QObject, public session::SessionLibrary, public exporting::ExportLibrary {
  Q_OBJECT

 public:
  // What the application hands in beside the engine, the account client and
  // the settings; tests put their own stand-ins here.
  struct Seams {
    std::shared_ptr<FileRevealing> fileRevealer;
    std::shared_ptr<PhotoOpenPanel> openPanel;
    // Without one the display offers no profile.
    std::shared_ptr<ScreenProfileSource> screen;
    // The process-wide provider when none.
    ThumbnailProvider *thumbnails = nullptr;
    // The stores' default folders when none.
    std::optional<QString> recipeDirectory;
    std::optional<QString> presetDirectory;
    // The folder model's monitor and disk work; the real ones when empty.
    FolderModel::Setup folderSetup;
    // How the recent items reach their entries; by file permissions when none.
    SecurityScopedBookmarks::Policy recentItemsPolicy = SecurityScopedBookmarks::Policy::allowPlainFallback;
    std::unique_ptr<BookmarkAccess> recentItemsAccess;
    // How ratings and flags reach a photo's XMP; the XMP writer when empty.
    CullWriter::Write cullWrite;
    // Without dialogs every question is answered with Cancel.
    std::shared_ptr<LibraryDialogs> dialogs;
    // The time backups are named after; the system clock when none.
    std::function<QDateTime()> clock;
  };

  static constexpr std::chrono::seconds transientStatusLifetime{4};
  static constexpr int openingPreviewPixels = 1600;

  LibraryStore(std::shared_ptr<bridge::GradingEngine> engine, account::AuthClient &auth, shell::AppDefaults &defaults,
               Seams seams, QObject *parent = nullptr);
  ~LibraryStore() override;

  // ---- members ----
  bridge::GradingEngine &engine() override { return *engine_; }
  std::optional<bridge::RecipeContract> contract() const override { return contract_; }
  const QList<bridge::PresetInfo> &presets() const { return presets_; }
  bridge::Recipe defaultRecipe() const override { return defaultRecipe_; }
  const QString &statusMessage() const { return statusMessage_; }
  kit::ToastCenter &toasts() { return toasts_; }
  kit::ActionHUDCenter &actionHUD() { return actionHUD_; }
  FolderModel &folders() { return *folders_; }
  const FolderModel &folders() const { return *folders_; }
  bridge::RecipeSidecarStore &recipeStore() override { return recipeStore_; }
  presets::PresetStore &presetStore() { return presetStore_; }
  GradedThumbCache &gradedThumbCache() { return gradedThumbCache_; }
  account::AuthClient &auth() { return auth_; }
  account::Entitlements &entitlements() { return entitlements_; }
  presets::PresetAgentSession &agent() { return agent_; }
  int focusAIRequestToken() const { return focusAIRequestToken_; }
  const bridge::ProofMode &proofMode() const { return proofMode_; }
  CullStore &cullStore() { return cullStore_; }
  SharpnessStore &sharpnessStore() { return sharpnessStore_; }
  EditedStateStore &editedStateStore() { return editedStateStore_; }
  SyncedTodayStore &syncedTodayStore() { return syncedTodayStore_; }
  RecentItemsStore &recentItems() { return *recentItems_; }
  shell::WorkspaceModule module() const { return module_; }
  const std::optional<shell::SidebarRoute> &sidebarSelection() const { return sidebarSelection_; }
  int probeTick() const { return probeTick_; }
  int sidebarToggleRequest() const { return sidebarToggleRequest_; }
  const std::optional<QString> &gridSelection() const { return gridSelection_; }
  const QSet<QString> &gridSelections() const { return gridSelections_; }
  const QList<LibraryBatchTransaction> &libraryBatchHistory() const { return libraryBatchHistory_; }
  int libraryBatchHistoryIndex() const { return libraryBatchHistoryIndex_; }
  bool autoSyncEnabled() const override { return autoSyncEnabled_; }
  GridFilter gridFilter() const { return gridFilter_; }
  GridSort gridSort() const { return gridSort_; }
  GridSortDirection gridSortDirection() const { return gridSortDirection_; }
  int gridMinimumRating() const { return gridMinimumRating_; }
  bool autoAdvance() const { return autoAdvance_; }
  session::EditSession &session() { return *session_; }
  const session::EditSession &session() const { return *session_; }
  exporting::ExportController &exportController() { return exportController_; }
  shell::AppDefaults &defaults() { return defaults_; }
  ThumbnailProvider &thumbnails() { return thumbnails_; }
  const std::optional<bridge::EditDoc> &previousDevelopDoc() const { return previousDevelopDoc_; }

  void setModule(shell::WorkspaceModule module);
  void setGridFilter(GridFilter filter);
  void setGridSort(GridSort sort);
  void setGridSortDirection(GridSortDirection direction);
  // Clamped to 0…5.
  void setGridMinimumRating(int rating);
  void setAutoAdvance(bool on);
  void setAutoSyncEnabled(bool on);
  // Saves the mode and hands its profile to the engine when it changed.
  void setProofMode(const bridge::ProofMode &mode);
  // The library's undo history; batch operations record into it.
  void setLibraryBatchHistory(const QList<LibraryBatchTransaction> &history, int index);

  bool canUndoLibraryBatch() const { return libraryBatchHistoryIndex_ > 0; }
  bool canRedoLibraryBatch() const { return libraryBatchHistoryIndex_ < libraryBatchHistory_.size(); }
  QString libraryUndoTitle() const;
  QString libraryRedoTitle() const;

  // ---- status line ----
  // The status line for 4 s and, with a kind, the same text as a toast.
  void setStatus(const QString &text, std::optional<kit::ToastKind> toast) override;
  void setTransient(const QString &text);
  // Kept until replaced; cancels no clear that is pending.
  void setStatusMessage(const QString &text) override;
  void showActionHUD(const QString &text) override { actionHUD_.show(text); }

  // ---- counters and self-check hooks ----
  void requestSidebarToggle();
  void requestAIFocus();
  void toggleModuleForProbe();
  void pokeForProbe();

  // ---- background scoring, started by the grid ----
  void ensureSharpnessScored();
  void ensureEditedStateScored();
  void ensureSyncedTodayScored();

  // ---- visible order ----
  // The photos the grid shows, grouped by day; computed once per change of
  // what it reads. Copies are shared, so taking one costs nothing.
  QList<DayGroup> filteredPhotosByDay() const;
  // The same photos as one list: previous and next everywhere.
  QList<LibraryPhoto> navigationPhotos() const;
  // How often the visible order was computed; for measurements.
  quint64 visibleOrderComputations() const { return visibleOrderComputations_; }

  // ---- selection and sidebar ----
  void handleGridSelect(const QString &photoId, GridSelectionMode mode);
  void activatePhotoCommandContext(const QString &primaryPath, const QSet<QString> &targets);
  // A new route applies itself through handleSidebarSelection.
  void setSidebarSelection(const std::optional<shell::SidebarRoute> &route);
  void handleSidebarSelection(const std::optional<shell::SidebarRoute> &route);
  // Single-photo commands act on this: the open photo in Develop, else the
  // focused grid photo.
  std::optional<QString> contextPhotoPath() const;
  void selectAllGrid();
  void deselectAllGrid();
  // The selected photos in the folder model's order.
  QList<LibraryPhoto> selectedGridPhotos() const;
  void advanceGridSelection();

  // ---- opening ----
  void openFile(const QUrl &url);
  void open(const LibraryPhoto &photo) { openFile(photo.url); }
  // Reports a missing file instead of opening it.
  void openInDevelop(const QString &path);
  void openAdjacent(int offset);
  // The Develop command: the context photo in Develop, opening it when it is
  // not the open one; without a context photo, the open photo.
  void developContextPhoto();
  bool canDevelopContextPhoto() const;
  void openPhoto();
  void openRecent(const QUrl &url);

  // ---- export ----
  // With an explicit set of paths, those of the library's photos; otherwise
  // in Develop a selection of several photos or else the open photo, and in
  // either module the grid's selection. None when nothing fits.
  std::optional<exporting::ExportTarget> resolveExportTarget(
      const std::optional<QSet<QString>> &explicitSelection) const;
  // Whether resolving without an explicit set finds a target.
  bool canPresentExport() const;
  // The single-photo or the batch export sheet for the target.
  void presentExport(const std::optional<QSet<QString>> &explicitSelection = std::nullopt);
  // Starts exporting the target with the preset's options, without a sheet.
  void exportWithPreset(const exporting::ExportPreset &preset,
                        const std::optional<QSet<QString>> &explicitSelection = std::nullopt);
  // The same with the last applied preset, while it is still saved.
  void exportWithLastPreset();

  // ---- culling ----
  // Absent values keep that half of a photo's state; a rating is clamped to
  // 0…5. The marks show at once and reach the XMP of photos the folder model
  // lists, in the order they were set.
  void setCull(const QString &path, std::optional<int> rating, std::optional<CullFlag> flag);
  // On every selected photo when two or more are selected, else on the
  // context photo; then moves on when automatic advance is on.
  void setCullForContext(std::optional<int> rating, std::optional<CullFlag> flag);
  // On a context menu's own targets; then moves on when automatic advance is on.
  void setCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag);
  CullWriter &cullWriter() { return cullWriter_; }

  // ---- copying and syncing develop settings ----
  const std::optional<bridge::EditDoc> &developClipboard() const { return developClipboard_; }
  const SyncScope &developClipboardScope() const { return developClipboardScope_; }
  // The sheet that chooses a scope is shown while this holds a state.
  const std::optional<SyncScopeSheetState> &syncScopeSheet() const { return syncScopeSheet_; }
  void presentCopySettingsScope();
  void presentSyncSettingsScope();
  void cancelSyncScopeSheet();
  // Saves and adopts the scope, then copies or syncs as the sheet said.
  void confirmSyncScope(const SyncScope &scope);
  // The selected photos other than the open one: what a sync writes.
  QSet<QString> syncTargets() const;
  // Two or more selected photos, the open photo among them.
  bool canSyncSettings() const;
  void copySettings();
  void copySettings(const QString &path);
  // With the last confirmed scope, no sheet.
  void syncSettings();
  void syncSettings(const SyncScope &scope);
  // ---- presets on many photos ----
  // Every selected photo takes the preset: the open one through the session,
  // the others by rewriting their sidecars. One step of the library's undo
  // history.
  void applyPresetToGridSelection(const bridge::PresetInfo &preset);
  bridge::EditDoc presetMerged(const bridge::EditDoc &target, const bridge::PresetInfo &preset) const;
  QHash<QString, LibraryBatchSnapshot> batchSnapshots(const QSet<QString> &paths);
  // Appends as the newest applied step, dropping any redo tail.
  void recordLibraryBatchTransaction(const LibraryBatchTransaction &transaction);
  // Photos edited since the step keep their later work.
  void undoLibraryBatch();
  void redoLibraryBatch();

  // ---- photo files and saved edits ----
  // Saves the open photo's grade (recipe and curves) as a user preset under
  // a name the user gives.
  void promptSaveCurrentAsPreset();
  // Shows the file (the context photo's without a path) in the file manager,
  // or says it is missing.
  void revealInFinder(const QString &path);
  void revealContextInFinder();
  // Shows the photo's recipe sidecar in the file manager, once pending saves
  // are written.
  void revealEditsInFinder(const QString &path);
  void revealEditsInFinder();
  // Copies every saved edit into a new dated folder inside one the user picks.
  void backUpEdits();
  // A photo's rating and flag written to, or read from, its XMP; the
  // context photo's without a path.
  void saveMetadataToFile(const QString &path);
  void saveMetadataToFile();
  void readMetadataFromFile(const QString &path);
  void readMetadataFromFile();
  // Trash, after the user confirms: the grid's selection of several photos,
  // else the context photo; photos by path; every rejected photo. Only the
  // photo files move; their saved edits stay.
  bool canDeleteContext() const { return !deletionTargets().isEmpty(); }
  qsizetype rejectedPhotoCount() const;
  void deleteContextPhotos();
  void deletePhotos(const QSet<QString> &paths);
  void deleteRejectedPhotos();
  // Into the open photo in Develop with fewer than two photos selected,
  // else into the selected photos.
  void pasteSettings();
  void pasteSettings(const QSet<QString> &paths);
  void pasteFromPreviousPhoto();

  // ---- drops ----
  // True when a photo opened or a folder was added.
  bool handleDrop(const QList<QUrl> &urls);

  // ---- what the edit session and the export controller ask ----
  QObject *libraryObject() override { return this; }
  void setEdited(const QString &photoPath, bool hasEdits) override { editedStateStore_.set(photoPath, hasEdits); }
  bool gradedThumbIsUpToDate(const QString &photoPath, const QString &renderHash) const override {
    return gradedThumbCache_.isUpToDate(photoPath, renderHash);
  }
  void storeGradedThumb(const QImage &image, const QString &photoPath, const QString &renderHash) override {
    gradedThumbCache_.store(image, photoPath, renderHash);
  }
  exporting::ExportOptionsM exportOptions() const override { return exportController_.options(); }
  void autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves) override;
  void revealFile(const QString &path) override;
  QFuture<exporting::ExportFailure> exportOpenPhoto(const QString &targetPath,
                                                    const exporting::ExportOptionsM &options) override;
  void commitOpenPhoto(const QString &label) override;

 signals:
  void contractChanged();
  void presetsChanged();
  void defaultRecipeChanged();
  void statusMessageChanged();
  void focusAIRequestTokenChanged();
  void proofModeChanged();
  void moduleChanged();
  void sidebarSelectionChanged();
  void probeTickChanged();
  void sidebarToggleRequestChanged();
  void gridSelectionChanged();
  void gridSelectionsChanged();
  void libraryBatchHistoryChanged();
  void libraryBatchHistoryIndexChanged();
  void autoSyncEnabledChanged();
  void gridFilterChanged();
  void gridSortChanged();
  void gridSortDirectionChanged();
  void gridMinimumRatingChanged();
  void autoAdvanceChanged();
  void previousDevelopDocChanged();
  void developClipboardChanged();
  void developClipboardScopeChanged();
  void syncScopeSheetChanged();
  // The visible order may read differently now.
  void visibleOrderChanged();
  // Something the photo grids show changed: the scope and its photos, their
  // order, filters and selection, cull marks or graded thumbnails.
  void gridContentsChanged();

 private:
  // The export controller's view of the photo open in Develop; reached only
  // through its interface, beside the open panel's openPhoto().
  std::optional<exporting::OpenPhoto> openPhoto() const override;

  template <class T>
  bool assign(T &field, const T &value, void (LibraryStore::*changed)()) {
    if (field == value) return false;
    field = value;
    emit(this->*changed)();
    return true;
  }

  void installObservers();
  void reportLeftOutRawFiles(const QUrl &folder);
  // The library's photo at the path (the context photo without one); a file
  // from outside the library is described from disk.
  std::optional<LibraryPhoto> contextLibraryPhoto(const std::optional<QString> &path = std::nullopt) const;
  QList<LibraryPhoto> deletionTargets() const;
  void trashAfterConfirm(const QList<LibraryPhoto> &photos, const QString &title);
  void pushProofMode();
  void setGridSelection(const std::optional<QString> &id);
  void setGridSelections(const QSet<QString> &ids);
  void selectOnly(const QString &id);
  void preheatAdjacentRawPreviews(const QString &path);
  void showOpeningPreview(const QUrl &url, int generation);
  void finishOpen(int generation, const QString &path, bridge::EngineResult<bridge::PhotoMeta> answer);
  // Counts the refused extension and tells the user which formats open.
  void refuseUnsupported(const QFileInfo &file);

  // Culling: the marks of many photos at once, one redraw for them all.
  void applyCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag);
  void cullWritten(const LibraryPhoto &photo, bool stored, bool newest);
  // After a write that failed, the photo shows the marks its file holds.
  void showStoredCull(const LibraryPhoto &photo);

  // Rewrites the sidecars of photos other than the open one with the source
  // merged under the scope, each with its safety version and history steps.
  void applyDevelopSettings(const bridge::EditDoc &source, const SyncScope &scope, const QSet<QString> &paths,
                            const QString &historyLabel, bool markSynced);
  void setDevelopClipboard(const bridge::EditDoc &doc);
  LibraryBatchSnapshot batchSnapshot(const QString &path);
  // Writes each snapshot back unless the photo changed since `expected`;
  // answers how many photos kept their later edits.
  qsizetype restoreLibraryBatch(const QHash<QString, LibraryBatchSnapshot> &snapshots,
                                const QHash<QString, LibraryBatchSnapshot> &expected, const QString &label);

  // Visible order upkeep.
  VisibleOrderSettings visibleOrderSettings() const;
  void photosChanged();
  void invalidateVisibleOrder();
  void ensureVisibleOrder() const;

  // 1–4: the engine, the channels and the stores made first.
  std::shared_ptr<bridge::GradingEngine> engine_;
  std::optional<bridge::RecipeContract> contract_;
  QList<bridge::PresetInfo> presets_;
  bridge::Recipe defaultRecipe_;
  QString statusMessage_ = QStringLiteral("Open a photo to begin");
  kit::ToastCenter toasts_;
  kit::ActionHUDCenter actionHUD_;
  std::unique_ptr<FolderModel> folders_;
  bridge::RecipeSidecarStore recipeStore_;
  presets::PresetStore presetStore_;
  GradedThumbCache gradedThumbCache_;
  account::AuthClient &auth_;
  account::Entitlements entitlements_;
  presets::PresetAgentSession agent_;
  int focusAIRequestToken_ = 0;
  bridge::ProofMode proofMode_ = bridge::ProofMode::off();
  CullStore cullStore_;
  SharpnessStore sharpnessStore_;
  EditedStateStore editedStateStore_;
  SyncedTodayStore syncedTodayStore_;
  std::unique_ptr<RecentItemsStore> recentItems_;
  shell::WorkspaceModule module_ = shell::WorkspaceModule::Library;
  std::optional<shell::SidebarRoute> sidebarSelection_;
  int probeTick_ = 0;
  int sidebarToggleRequest_ = 0;
  std::optional<QString> gridSelection_;
  QSet<QString> gridSelections_;
  QList<LibraryBatchTransaction> libraryBatchHistory_;
  int libraryBatchHistoryIndex_ = 0;
  bool autoSyncEnabled_ = false;
  GridFilter gridFilter_ = GridFilter::all;
  GridSort gridSort_ = GridSort::captureTime;
  GridSortDirection gridSortDirection_ = GridSortDirection::descending;
  int gridMinimumRating_ = 0;
  bool autoAdvance_ = false;
  std::unique_ptr<session::EditSession> session_;
  exporting::ExportController exportController_;
  // Photos whose last XMP write failed and was reported; reported again only
  // after a write for them succeeded.
  QSet<QString> cullWriteFailures_;
  // Photos whose write the user asked for, and is told the outcome of.
  QSet<QString> metadataSaves_;
  shell::AppDefaults &defaults_;
  std::shared_ptr<FileRevealing> fileRevealer_;
  std::shared_ptr<LibraryDialogs> dialogs_;
  std::function<QDateTime()> clock_;
  QTimer statusClear_;
  std::optional<bridge::EditDoc> previousDevelopDoc_;
  std::optional<bridge::EditDoc> developClipboard_;
  SyncScope developClipboardScope_;
  std::optional<SyncScopeSheetState> syncScopeSheet_;

  std::shared_ptr<PhotoOpenPanel> openPanel_;
  std::shared_ptr<ScreenProfileSource> screen_;
  ThumbnailProvider &thumbnails_;

  // The visible order, kept until an input it read changes.
  mutable std::optional<PhotoOrderKeys> orderKeys_;
  mutable std::optional<QList<DayGroup>> visibleByDay_;
  mutable std::optional<QList<LibraryPhoto>> visibleFlat_;
  mutable quint64 visibleOrderComputations_ = 0;

  // Last, so it finishes its queue before anything it reports to goes.
  CullWriter cullWriter_;
};

}  // namespace vornel::library
