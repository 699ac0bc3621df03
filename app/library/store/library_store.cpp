#include "library/store/library_store.h"

#include "account/auth_client.h"
#include "kit/future_result.h"
#include "kit/timing.h"
#include "library/file_revealing.h"
#include "library/left_out_photos.h"
#include "library/recent_items_store.h"
#include "library/store/screen_profile_source.h"
#include "library/thumbnail_provider.h"
#include "session/edit_session.h"
#include "shell/core/app_defaults.h"
#include "shell/core/proof_mode_setting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace vornel::library {

using kit::onResult;

namespace {

// The provider outlives any one store, so its RAW fallback holds the engine
// weakly and answers nothing once the engine is gone.
ThumbnailProvider::RawThumbnailCall rawThumbnailCall(const std::shared_ptr<bridge::GradingEngine> &engine) {
  return [weak = std::weak_ptr<bridge::GradingEngine>(engine)](const QString &path, qint64 maxEdge) {
    if (const auto engine = weak.lock()) return engine->rawThumbnail(path, maxEdge);
    return QtFuture::makeReadyFuture(bridge::EngineResult<bridge::ThumbnailResult>(bridge::EngineError::noSession()));
  };
}

}  // namespace

LibraryStore::LibraryStore(std::shared_ptr<bridge::GradingEngine> engine, account::AuthClient &auth,
                           shell::AppDefaults &defaults, Seams seams, QObject *parent)
    : QObject(parent),
      engine_(std::move(engine)),
      recipeStore_(seams.recipeDirectory),
      presetStore_(seams.presetDirectory),
      auth_(auth),
      entitlements_(auth, defaults),
      agent_(&auth, &entitlements_, defaults),
      exportController_(),
      defaults_(defaults),
      fileRevealer_(std::move(seams.fileRevealer)),
      dialogs_(std::move(seams.dialogs)),
      clock_(seams.clock ? std::move(seams.clock) : [] { return QDateTime::currentDateTimeUtc(); }),
      openPanel_(std::move(seams.openPanel)),
      screen_(std::move(seams.screen)),
      thumbnails_(seams.thumbnails ? *seams.thumbnails : ThumbnailProvider::shared()),
      cullWriter_(std::move(seams.cullWrite)) {
  folders_ = std::make_unique<FolderModel>(
      std::make_unique<SecurityScopedBookmarks>(defaults, SecurityScopedBookmarks::Policy::allowPlainFallback),
      std::move(seams.folderSetup));
  recentItems_ =
      std::make_unique<RecentItemsStore>(defaults, seams.recentItemsPolicy, std::move(seams.recentItemsAccess));
  sidebarSelection_.emplace(shell::SidebarRoute::allPhotos());
  proofMode_ = shell::loadProofMode(defaults);
  developClipboardScope_ = SyncScope::load(defaults);

  if (const std::optional<bridge::EngineParamSpecs> specs = engine_->paramSpecs()) {
    contract_ = specs->contract;
    defaultRecipe_ = specs->defaultRecipe;
  }
  presets_ = engine_->presetList();
  session_ = std::make_unique<session::EditSession>(engine_, defaultRecipe_);
  session_->bind(this);
  exportController_.bind(*this, defaults);
  thumbnails_.setRawThumbnailCall(rawThumbnailCall(engine_));

  statusClear_.setSingleShot(true);
  connect(&statusClear_, &QTimer::timeout, this,
          [this] { assign(statusMessage_, QString(), &LibraryStore::statusMessageChanged); });

  if (!engine_->isReady()) {
    setStatus(QStringLiteral("GPU init failed — no compatible GPU found"), kit::ToastKind::Failure);
  }
  installObservers();
  if (proofMode_.kind() != bridge::ProofMode::Kind::Off) pushProofMode();
  // The sidebar starts on all photos, so the grid lists them from the start.
  folders_->showAllPhotos();
}

LibraryStore::~LibraryStore() = default;

// A card's RAW files of a format the library cannot read are simply not
// listed; the user hears how many stayed out rather than wondering.
void LibraryStore::reportLeftOutRawFiles(const QUrl &folder) {
  const QString path = folder.toLocalFile();
  onResult(this, QtConcurrent::run(&unsupportedRawFilesIn, path),
           [this, name = QFileInfo(path).fileName()](const QMap<QString, qsizetype> &counts) {
             if (const std::optional<QString> text = leftOutRawText(name, counts))
               setStatus(*text, kit::ToastKind::Warning);
           });
}

void LibraryStore::installObservers() {
  folders_->onPhotosLoaded = [self = QPointer<LibraryStore>(this)](const QList<LibraryPhoto> &photos) {
    if (self) self->cullStore_.load(photos);
  };
  folders_->onRootAdded = [self = QPointer<LibraryStore>(this)](const QUrl &url) {
    if (!self) return;
    self->recentItems_->record(url);
    self->reportLeftOutRawFiles(url);
  };
  connect(folders_.get(), &FolderModel::photosChanged, this, &LibraryStore::photosChanged);
  for (auto signal :
       {&LibraryStore::visibleOrderChanged, &LibraryStore::gridSelectionChanged, &LibraryStore::gridSelectionsChanged,
        &LibraryStore::gridFilterChanged, &LibraryStore::gridSortChanged, &LibraryStore::gridSortDirectionChanged,
        &LibraryStore::gridMinimumRatingChanged, &LibraryStore::sidebarSelectionChanged})
    connect(this, signal, this, &LibraryStore::gridContentsChanged);
  for (auto signal : {&FolderModel::rootsChanged, &FolderModel::photosChanged, &FolderModel::isEnumeratingChanged,
                      &FolderModel::isShowingAllPhotosChanged, &FolderModel::selectedFolderIDChanged})
    connect(folders_.get(), signal, this, &LibraryStore::gridContentsChanged);
  connect(&cullStore_, &CullStore::statesChanged, this, &LibraryStore::gridContentsChanged);
  connect(&gradedThumbCache_, &GradedThumbCache::entriesChanged, this, &LibraryStore::gridContentsChanged);
  connect(&cullWriter_, &CullWriter::written, this, &LibraryStore::cullWritten);
  connect(&recipeStore_, &bridge::RecipeSidecarStore::saveFailed, this,
          [this](const QString &photoPath, const QString &reason) {
            setStatus(QStringLiteral("Couldn’t save edits for ") + QFileInfo(photoPath).fileName() +
                          QStringLiteral(" — ") + reason,
                      kit::ToastKind::Failure);
          });

  // The visible order reads each store only under some settings; a change
  // the current settings cannot see leaves it as it is.
  connect(&cullStore_, &CullStore::statesChanged, this, [this] {
    if (visibleOrderSettings().readsCullStates()) invalidateVisibleOrder();
  });
  connect(&editedStateStore_, &SidecarScanStore::changed, this, [this] {
    if (visibleOrderSettings().requiredEditState) invalidateVisibleOrder();
  });
  connect(&syncedTodayStore_, &SidecarScanStore::changed, this, [this] {
    if (visibleOrderSettings().syncedTodayOnly) invalidateVisibleOrder();
  });
  connect(&sharpnessStore_, &SharpnessStore::scoresChanged, this, [this] {
    if (gridSort_ == GridSort::sharpness) invalidateVisibleOrder();
  });

  // The photo left open at quit keeps its last edit and a "Previous Session"
  // version, and both are on disk before the process ends.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    session_->finalizeEditingSession();
    recipeStore_.flush();
    presetStore_.flush();
  });
  // A prompt that waited for an account runs once the user has signed in.
  auth_.setOnSignIn([self = QPointer<LibraryStore>(this)] {
    if (self) self->agent_.retryPendingPrompt(*self->session_);
  });
  if (screen_) {
    connect(screen_.get(), &ScreenProfileSource::configurationChanged, this, [this] {
      if (proofMode_.kind() == bridge::ProofMode::Kind::MatchDisplay) pushProofMode();
    });
  }
}

// ---- members ----

void LibraryStore::setModule(shell::WorkspaceModule module) { assign(module_, module, &LibraryStore::moduleChanged); }

void LibraryStore::setGridFilter(GridFilter filter) {
  if (assign(gridFilter_, filter, &LibraryStore::gridFilterChanged)) invalidateVisibleOrder();
}

void LibraryStore::setGridSort(GridSort sort) {
  if (assign(gridSort_, sort, &LibraryStore::gridSortChanged)) invalidateVisibleOrder();
}

void LibraryStore::setGridSortDirection(GridSortDirection direction) {
  if (assign(gridSortDirection_, direction, &LibraryStore::gridSortDirectionChanged)) invalidateVisibleOrder();
}

void LibraryStore::setGridMinimumRating(int rating) {
  const int clamped = std::clamp(rating, 0, PhotoCullState::maxRating);
  if (assign(gridMinimumRating_, clamped, &LibraryStore::gridMinimumRatingChanged)) invalidateVisibleOrder();
}

void LibraryStore::setAutoAdvance(bool on) { assign(autoAdvance_, on, &LibraryStore::autoAdvanceChanged); }

void LibraryStore::setAutoSyncEnabled(bool on) { assign(autoSyncEnabled_, on, &LibraryStore::autoSyncEnabledChanged); }

void LibraryStore::setLibraryBatchHistory(const QList<LibraryBatchTransaction> &history, int index) {
  assign(libraryBatchHistory_, history, &LibraryStore::libraryBatchHistoryChanged);
  assign(libraryBatchHistoryIndex_, std::clamp(index, 0, int(history.size())),
         &LibraryStore::libraryBatchHistoryIndexChanged);
}

QString LibraryStore::libraryUndoTitle() const {
  if (libraryBatchHistoryIndex_ < 1) return QStringLiteral("Undo");
  return QStringLiteral("Undo ") + libraryBatchHistory_[libraryBatchHistoryIndex_ - 1].label;
}

QString LibraryStore::libraryRedoTitle() const {
  if (libraryBatchHistoryIndex_ >= libraryBatchHistory_.size()) return QStringLiteral("Redo");
  return QStringLiteral("Redo ") + libraryBatchHistory_[libraryBatchHistoryIndex_].label;
}

// ---- status line ----

void LibraryStore::setStatus(const QString &text, std::optional<kit::ToastKind> toast) {
  setTransient(text);
  if (toast) toasts_.show(text, *toast);
}

void LibraryStore::setTransient(const QString &text) {
  statusClear_.stop();
  assign(statusMessage_, text, &LibraryStore::statusMessageChanged);
  statusClear_.start(kit::timerIntervalMs(transientStatusLifetime));
}

void LibraryStore::setStatusMessage(const QString &text) {
  assign(statusMessage_, text, &LibraryStore::statusMessageChanged);
}

// ---- counters and self-check hooks ----

void LibraryStore::requestSidebarToggle() {
  ++sidebarToggleRequest_;
  emit sidebarToggleRequestChanged();
}

void LibraryStore::requestAIFocus() {
  ++focusAIRequestToken_;
  emit focusAIRequestTokenChanged();
}

void LibraryStore::toggleModuleForProbe() {
  setModule(module_ == shell::WorkspaceModule::Develop ? shell::WorkspaceModule::Library
                                                       : shell::WorkspaceModule::Develop);
}

void LibraryStore::pokeForProbe() {
  ++probeTick_;
  emit probeTickChanged();
}

// ---- background scoring ----

void LibraryStore::ensureSharpnessScored() { sharpnessStore_.ensureScored(folders_->photos()); }

void LibraryStore::ensureEditedStateScored() {
  editedStateStore_.ensureScored(folders_->photos(), recipeStore_, defaultRecipe_);
}

void LibraryStore::ensureSyncedTodayScored() { syncedTodayStore_.ensureScored(folders_->photos(), recipeStore_); }

// ---- the edit session's and the export controller's needs ----

void LibraryStore::revealFile(const QString &path) {
  if (fileRevealer_) fileRevealer_->reveal(path);
}

std::optional<exporting::OpenPhoto> LibraryStore::openPhoto() const {
  if (!session_->photoId() || !session_->photoPath()) return std::nullopt;
  return exporting::OpenPhoto{*session_->photoId(), *session_->photoPath(), session_->photoName()};
}

QFuture<exporting::ExportFailure> LibraryStore::exportOpenPhoto(const QString &targetPath,
                                                                const exporting::ExportOptionsM &options) {
  return session_->exportPhoto(targetPath, options).then([](const session::EditSession::ExportOutcome &outcome) {
    if (std::holds_alternative<bridge::EngineError>(outcome))
      return exporting::ExportFailure(std::get<bridge::EngineError>(outcome).description());
    if (std::holds_alternative<session::EditSession::ExportError>(outcome))
      return exporting::ExportFailure(QStringLiteral("No photo is open"));
    return exporting::ExportFailure();
  });
}

void LibraryStore::commitOpenPhoto(const QString &label) { session_->commit(label); }

}  // namespace vornel::library
