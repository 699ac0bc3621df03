#pragma once

// The application's one library controller. It owns the engine's edit
// session and every library-side store, keeps the status line, the proof
// mode, the grid's visible order and the one photo selection, and opens
// photos in Develop. Views, menus and commands read it and call it. Lives on
// the GUI thread for the whole run.
//
// Nearly every view includes this header, so it includes only the small
// value types its members trade in and declares the rest; the state lives in
// library_store_private.h and in the collaborators beside it (grid state,
// develop clipboard, batch history, file actions), which emit this class's
// signals.

#include "files/mark_write.h"
#include "basics/proof_mode.h"
#include "document/recipe.h"
#include "kit/toast_kind.h"
#include "photos/cull_flag.h"
#include "library/day_group.h"
#include "library/grid_filter.h"
#include "library/grid_selection_mode.h"
#include "library/grid_sort.h"
#include "library/store/sync_scope.h"
#include "library/store/unsaved_work.h"
#include "basics/sidebar_route.h"
#include "basics/workspace_module.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QImage;
class QUrl;

namespace vornel::account {
class AuthClient;
class Entitlements;
}  // namespace vornel::account

namespace vornel::bridge {
class GradingEngine;
class RecipeSidecarStore;
struct EditDoc;
struct PhotoMeta;
struct PresetInfo;
struct RecipeContract;
template <class T>
class EngineResult;
}  // namespace vornel::bridge

namespace vornel::exporting {
class ExportController;
class ExportLibrary;
struct ExportOptionsM;
struct ExportPreset;
struct ExportTarget;
}  // namespace vornel::exporting

namespace vornel::kit {
class ActionHUDCenter;
class ToastCenter;
}  // namespace vornel::kit

namespace vornel::presets {
class PresetAgentSession;
class PresetStore;
}  // namespace vornel::presets

namespace vornel::session {
class EditSession;
class SessionLibrary;
}  // namespace vornel::session

namespace vornel::shell {
class AppDefaults;
}  // namespace vornel::shell

namespace vornel::library {

class CullStore;
class CullWriter;
struct FailedMark;
class EditedStateStore;
class FolderModel;
class GradedThumbCache;
struct PhotoPutRight;
class RecentItemsStore;
class SharpnessStore;
class SyncedTodayStore;
class ThumbnailProvider;
struct LibraryBatchSnapshot;
struct LibraryBatchTransaction;
struct LibraryStoreSeams;

class LibraryStore : public QObject {
  Q_OBJECT

 public:
  // What the application hands in beside the engine, the account client and
  // the settings (library_store_seams.h); tests put their own stand-ins there.
  using Seams = LibraryStoreSeams;

  static constexpr std::chrono::seconds transientStatusLifetime{4};
  static constexpr int openingPreviewPixels = 1600;

  LibraryStore(std::shared_ptr<bridge::GradingEngine> engine, account::AuthClient &auth, shell::AppDefaults &defaults,
               Seams seams, QObject *parent = nullptr);
  ~LibraryStore() override;

  // Before quitting: hands the open photo's last changes to the sidecar
  // store and writes every waiting save, including those that failed
  // before; answers what still could not be written.
  UnsavedWork saveBeforeQuit();

  // Once per run, as the program starts: puts right, off the GUI thread,
  // the photos earlier runs left half rewritten (the seams' settling). Each
  // photo put right, by this or by any other settling from the store's
  // making on (a writer of the photo, a sweep of its folder), is read anew
  // under every name of it: its thumbnails, marks and focus score, and its
  // image when it is open in Develop. A graded look made from its torn
  // bytes goes; the next edit of the photo makes it again.
  void settleBackupsLeft();

  // ---- members ----
  bridge::GradingEngine &engine();
  std::optional<bridge::RecipeContract> contract() const;
  const QList<bridge::PresetInfo> &presets() const;
  bridge::Recipe defaultRecipe() const;
  const QString &statusMessage() const;
  kit::ToastCenter &toasts();
  kit::ActionHUDCenter &actionHUD();
  FolderModel &folders();
  const FolderModel &folders() const;
  bridge::RecipeSidecarStore &recipeStore();
  presets::PresetStore &presetStore();
  GradedThumbCache &gradedThumbCache();
  account::AuthClient &auth();
  account::Entitlements &entitlements();
  presets::PresetAgentSession &agent();
  int focusAIRequestToken() const;
  const bridge::ProofMode &proofMode() const;
  CullStore &cullStore();
  SharpnessStore &sharpnessStore();
  EditedStateStore &editedStateStore();
  SyncedTodayStore &syncedTodayStore();
  RecentItemsStore &recentItems();
  shell::WorkspaceModule module() const;
  const std::optional<shell::SidebarRoute> &sidebarSelection() const;
  int probeTick() const;
  int sidebarToggleRequest() const;
  const std::optional<QString> &gridSelection() const;
  const QSet<QString> &gridSelections() const;
  const QList<LibraryBatchTransaction> &libraryBatchHistory() const;
  int libraryBatchHistoryIndex() const;
  bool autoSyncEnabled() const;
  GridFilter gridFilter() const;
  GridSort gridSort() const;
  GridSortDirection gridSortDirection() const;
  int gridMinimumRating() const;
  bool autoAdvance() const;
  session::EditSession &session();
  const session::EditSession &session() const;
  exporting::ExportController &exportController();
  shell::AppDefaults &defaults();
  ThumbnailProvider &thumbnails();
  const std::optional<bridge::EditDoc> &previousDevelopDoc() const;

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

  bool canUndoLibraryBatch() const;
  bool canRedoLibraryBatch() const;
  QString libraryUndoTitle() const;
  QString libraryRedoTitle() const;

  // ---- status line ----
  // The status line for 4 s and, with a kind, the same text as a toast.
  void setStatus(const QString &text, std::optional<kit::ToastKind> toast);
  void setTransient(const QString &text);
  // Kept until replaced; cancels no clear that is pending.
  void setStatusMessage(const QString &text);
  void showActionHUD(const QString &text);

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
  quint64 visibleOrderComputations() const;

  // ---- selection and sidebar ----
  void handleGridSelect(const QString &photoId, GridSelectionMode mode);
  void activatePhotoCommandContext(const QString &primaryPath, const QSet<QString> &targets);
  // A new route applies itself through handleSidebarSelection.
  void setSidebarSelection(const std::optional<shell::SidebarRoute> &route);
  void handleSidebarSelection(const std::optional<shell::SidebarRoute> &route);
  // Single-photo commands act on this: in Develop the photo the window
  // names (also while it is still opening), else the focused grid photo.
  std::optional<QString> contextPhotoPath() const;
  void selectAllGrid();
  void deselectAllGrid();
  // The selected photos in the folder model's order.
  QList<LibraryPhoto> selectedGridPhotos() const;
  void advanceGridSelection();

  // ---- opening ----
  void openFile(const QUrl &url);
  void open(const LibraryPhoto &photo);
  // Reports a missing file instead of opening it.
  void openInDevelop(const QString &path);
  void openAdjacent(int offset);
  // The Develop command: the context photo in Develop, opening it when it is
  // not the open one; without a context photo, the open photo.
  void developContextPhoto();
  bool canDevelopContextPhoto() const;
  // A command that needs the named photo's document or image waits for it:
  // while that photo is on its way it is refused with a word (true), never
  // given to the photo still installed.
  bool refuseWhileOpening();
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
  CullWriter &cullWriter();

  // ---- copying and syncing develop settings ----
  const std::optional<bridge::EditDoc> &developClipboard() const;
  const SyncScope &developClipboardScope() const;
  // The sheet that chooses a scope is shown while this holds a state.
  const std::optional<SyncScopeSheetState> &syncScopeSheet() const;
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
  bool canDeleteContext() const;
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
  // The store as they see it, through their own interfaces; an adapter
  // implements those, so that this header needs neither.
  operator session::SessionLibrary &();
  operator exporting::ExportLibrary &();
  QObject *libraryObject() { return this; }
  void setEdited(const QString &photoPath, bool hasEdits);
  bool gradedThumbIsUpToDate(const QString &photoPath, const QString &renderHash) const;
  void storeGradedThumb(const QImage &image, const QString &photoPath, const QString &renderHash);
  exporting::ExportOptionsM exportOptions() const;
  void autoSyncBroadcast(const QSet<QString> &keys, bool includeCurves);
  void revealFile(const QString &path);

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
  // The photo's file went back to the bytes it had before a rewrite an
  // earlier run left unfinished: a view that shows its file thumbnail loads
  // it anew (the thumbnail provider holds none of it any more).
  void photoFilePutRight(const QString &path);

 private:
  struct Private;
  class Services;

  void installObservers();
  void reportLeftOutRawFiles(const QUrl &folder);
  void pushProofMode();
  void preheatAdjacentRawPreviews(const QString &path);
  void showOpeningPreview(const QUrl &url, int generation);
  // An open the user asked for shows the photo: it selects it and clears
  // the status line; one that reads the open photo anew changes neither.
  enum class OpenPurpose { show, readAnew };
  void finishOpen(int generation, const QString &path, bridge::EngineResult<bridge::PhotoMeta> answer,
                  OpenPurpose purpose = OpenPurpose::show);
  // Whatever was made from the file a settling put right, reported at
  // `reported`, is made anew under every name of it the library shows or
  // keeps something of.
  void readPhotoAnew(const QString &reported);
  void readPhotoAnew(const PhotoPutRight &putRight);
  // The photos the store keeps a thumbnail, a focus score or a graded look
  // of, or has open in Develop, whether listed or not.
  QSet<QString> namesKeptOfPhotos() const;
  // The photo open (or opening) in Develop is read from its file again,
  // keeping its edits.
  void reopenDevelopPhoto(const QString &path);
  // The export's target, unless it is the open photo while another opens.
  std::optional<exporting::ExportTarget> exportTargetNow(const std::optional<QSet<QString>> &explicitSelection);

  // Culling: the marks of many photos at once, one redraw for them all.
  void applyCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag);
  void cullWritten(const LibraryPhoto &photo, const bridge::MarkWrite &outcome, bool newest);
  void cullBatchWritten(const QList<FailedMark> &failed, int writes);
  // The photo shows the marks its file holds: after a write that failed, and
  // for a photo opened from outside the listing.
  void showStoredCull(const LibraryPhoto &photo);
  // The same for the photo and the other names of its file shown, once a
  // write changed it or failed.
  void showStoredCullOfEveryName(const LibraryPhoto &photo, const QStringList &otherNames);
  // The photos whose marks are on their way to their files, and the other
  // names of those files: what they show is newer than what the files hold.
  QSet<QString> namesOfUnwrittenMarks() const;
  // The photo open in Develop, when `listed` does not hold it.
  std::optional<LibraryPhoto> unlistedOpenPhoto(const QList<LibraryPhoto> &listed) const;
  // The listed photos' marks, and those of the photo open in Develop when it
  // is not among them.
  void loadCullStates(QList<LibraryPhoto> photos);

  std::unique_ptr<Private> d_;
};

}  // namespace vornel::library
