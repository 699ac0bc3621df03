/*
 * Builds the library controller, wires its parts together and passes calls on to them. The
 * constructor reads the engine's defaults, creates the edit session from them, connects the
 * observers and only then asks for the first listing. From there, changes in the folder model,
 * cull store and caches come back as signals or callbacks, and many of them are gathered into
 * gridContentsChanged for the views. The edit session and the export controller reach the store
 * through the Services adapter. On quitting, edits go from the session into the recipe store,
 * which is then flushed.
 */
#include "library/store/library_store.h"

#include "kit/file_reading_pool.h"
#include "account/auth_client.h"
#include "export/photo_export.h"
#include "files/backup_key_notice.h"
#include "kit/future_result.h"
#include "kit/timing.h"
#include "library/left_out_photos.h"
#include "kit/assign_notifying.h"
#include "library/store/library_store_private.h"
#include "library/store/screen_profile_source.h"
#include "library/thumbnail_provider.h"
#include "basics/app_defaults.h"
#include "basics/proof_mode_setting.h"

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
    // The locked pointer keeps the engine alive for the length of the call, even if its last other
    // owner lets go meanwhile.
    if (const auto engine = weak.lock()) return engine->rawThumbnail(path, maxEdge);
    // An already finished future carries the error, so a caller waiting on the result still gets
    // its answer.
    return QtFuture::makeReadyFuture(bridge::EngineResult<bridge::ThumbnailResult>(bridge::EngineError::noSession()));
  };
}

}  // namespace

// The store handed to the collaborators here is still being constructed, and its d_ is not set
// until this constructor returns. They may keep the reference, but their constructors must not
// call the store. Several seams are moved from, so the caller's Seams must not be read for those
// afterwards. The edit session is not made here, because it needs the default recipe the store's
// constructor fetches.
LibraryStore::Private::Private(LibraryStore &store, std::shared_ptr<bridge::GradingEngine> engine,
                               account::AuthClient &auth, shell::AppDefaults &defaults, Seams &seams)
    : engine(std::move(engine)),
      folders(std::make_unique<FolderModel>(
          std::make_unique<SecurityScopedBookmarks>(defaults, SecurityScopedBookmarks::Policy::allowPlainFallback),
          std::move(seams.folderSetup))),
      recipeStore(seams.recipeDirectory),
      presetStore(seams.presetDirectory),
      auth(auth),
      entitlements(auth, defaults),
      agent(&auth, &entitlements, defaults),
      proofMode(shell::loadProofMode(defaults)),
      cullStore(
          [check = std::move(seams.cutShortRewriteOf)](const LibraryPhoto &photo) { return readMarks(photo, check); }),
      recentItems(
          std::make_unique<RecentItemsStore>(defaults, seams.recentItemsPolicy, std::move(seams.recentItemsAccess))),
      sidebarSelection(shell::SidebarRoute::allPhotos()),
      grid(store),
      batchHistory(store),
      exportController(),
      defaults(defaults),
      clipboard(store, SyncScope::load(defaults)),
      fileActions(store, grid, std::move(seams.fileRevealer), std::move(seams.dialogs), std::move(seams.clock)),
      openPanel(std::move(seams.openPanel)),
      screen(std::move(seams.screen)),
      thumbnails(seams.thumbnails ? *seams.thumbnails : ThumbnailProvider::shared()),
      services(store),
      settling(std::make_unique<BackupSettling>(seams.listenForPhotosPutRight, std::move(seams.settleBackupsLeft),
                                                &store,
                                                [&store](const QString &photo) { store.readPhotoAnew(photo); })),
      cullWriter(std::move(seams.cullWrite)) {}

LibraryStore::LibraryStore(std::shared_ptr<bridge::GradingEngine> engine, account::AuthClient &auth,
                           shell::AppDefaults &defaults, Seams seams, QObject *parent)
    : QObject(parent), d_(std::make_unique<Private>(*this, std::move(engine), auth, defaults, seams)) {
  // Without specs the contract stays empty and the default recipe stays as Private made it;
  // construction goes on either way.
  if (const std::optional<bridge::EngineParamSpecs> specs = d_->engine->paramSpecs()) {
    d_->contract = specs->contract;
    d_->defaultRecipe = specs->defaultRecipe;
  }
  d_->presets = d_->engine->presetList();
  // Made after the default recipe is known, since the session takes it at construction, and before
  // the observers, whose callbacks use the session without checking for null.
  d_->session = std::make_unique<session::EditSession>(d_->engine, d_->defaultRecipe);
  d_->session->bind(&d_->services);
  d_->exportController.bind(d_->services, defaults);
  d_->thumbnails.setRawThumbnailCall(rawThumbnailCall(d_->engine));

  // One shot per start: setTransient starts the timer again for each text, and the timeout empties
  // the line.
  d_->statusClear.setSingleShot(true);
  connect(&d_->statusClear, &QTimer::timeout, this,
          [this] { kit::assignNotifying(*this, d_->statusMessage, QString(), &LibraryStore::statusMessageChanged); });

  // The store is still fully built without a usable GPU; the user is told through the status line
  // and a toast. This comes after the timer is connected, so the line clears itself like other
  // transient texts.
  if (!d_->engine->isReady()) {
    setStatus(QStringLiteral("GPU init failed — no compatible GPU found"), kit::ToastKind::Failure);
  }
  // The observers must be in place before showAllPhotos below, or a listing reported at once would
  // miss loading its marks and refreshing the grid.
  installObservers();
  if (d_->proofMode.kind() != bridge::ProofMode::Kind::Off) pushProofMode();
  // The sidebar starts on all photos, so the grid lists them from the start.
  d_->folders->showAllPhotos();
}

LibraryStore::~LibraryStore() {
  // The notice callback holds a bare pointer to this store, so it is replaced by an empty one
  // before the members go.
  bridge::onBackupKeyNotice({});
  // A settling still running, and any later one, tells the store nothing
  // more, before any of it goes.
  d_->settling.reset();
}

// A card's RAW files of a format the library cannot read are simply not
// listed; the user hears how many stayed out rather than wondering.
void LibraryStore::reportLeftOutRawFiles(const QUrl &folder) {
  const QString path = folder.toLocalFile();
  // The folder is examined on the file reading pool, so a slow card does not hold up the window.
  // The worker gets a copy of the path, and the display name travels with the handler. When
  // leftOutRawText has nothing to say, the status line is left alone.
  onResult(this, QtConcurrent::run(kit::fileReadingPool(), &unsupportedRawFilesIn, path),
           [this, name = QFileInfo(path).fileName()](const QMap<QString, qsizetype> &counts) {
             if (const std::optional<QString> text = leftOutRawText(name, counts))
               setStatus(*text, kit::ToastKind::Warning);
           });
}

void LibraryStore::installObservers() {
  // Told on whichever thread wrote a photo; the window says it once.
  bridge::onBackupKeyNotice([this](const QString &text) {
    // The queued call moves the text, copied into the lambda, to the store's thread, where the
    // status line and toasts may be touched. Qt drops a queued call whose receiver has been
    // destroyed.
    QMetaObject::invokeMethod(
        this, [this, text] { setStatus(text, kit::ToastKind::Warning); }, Qt::QueuedConnection);
  });
  // Where the edits are kept decides whether they outlive the run: said once.
  if (const std::optional<QString> &why = d_->recipeStore.folderRefusal()) setStatus(*why, kit::ToastKind::Warning);
  FolderModel &folders = *d_->folders;
  // The model's hooks are plain functions, not Qt connections, so destroying the store does not
  // disconnect them. The guarded pointer turns a late call into nothing.
  folders.onPhotosLoaded = [self = QPointer<LibraryStore>(this)](const QList<LibraryPhoto> &photos) {
    if (self) self->loadCullStates(photos);
  };
  folders.onRootAdded = [self = QPointer<LibraryStore>(this)](const QUrl &url) {
    if (!self) return;
    self->d_->recentItems->record(url);
    self->reportLeftOutRawFiles(url);
  };
  // Connected before the photosChanged connection further down. Qt calls slots in the order they
  // were connected, so the grid state hears of new photos before gridContentsChanged tells the
  // views to look at it.
  connect(&folders, &FolderModel::photosChanged, this, [this] { d_->grid.photosChanged(); });
  // These signals and the ones below feed one signal, so a view needs a single connection. Nothing
  // here merges them: an action that emits two of them emits gridContentsChanged twice, and its
  // receivers must cope with repeats.
  for (auto signal :
       {&LibraryStore::visibleOrderChanged, &LibraryStore::gridSelectionChanged, &LibraryStore::gridSelectionsChanged,
        &LibraryStore::gridFilterChanged, &LibraryStore::gridSortChanged, &LibraryStore::gridSortDirectionChanged,
        &LibraryStore::gridMinimumRatingChanged, &LibraryStore::sidebarSelectionChanged})
    connect(this, signal, this, &LibraryStore::gridContentsChanged);
  for (auto signal : {&FolderModel::rootsChanged, &FolderModel::photosChanged, &FolderModel::isEnumeratingChanged,
                      &FolderModel::isShowingAllPhotosChanged, &FolderModel::selectedFolderIDChanged})
    connect(&folders, signal, this, &LibraryStore::gridContentsChanged);
  connect(&d_->cullStore, &CullStore::statesChanged, this, &LibraryStore::gridContentsChanged);
  connect(&d_->gradedThumbCache, &GradedThumbCache::entriesChanged, this, &LibraryStore::gridContentsChanged);
  connect(&d_->cullWriter, &CullWriter::written, this, &LibraryStore::cullWritten);
  connect(&d_->cullWriter, &CullWriter::batchWritten, this, &LibraryStore::cullBatchWritten);
  connect(&d_->recipeStore, &bridge::RecipeSidecarStore::saveFailed, this,
          [this](const QString &photoPath, const QString &reason) {
            // A failed save of /photos/a.dng with the reason "disk full" reads "Couldn’t save
            // edits for a.dng — disk full".
            setStatus(QStringLiteral("Couldn’t save edits for ") + QFileInfo(photoPath).fileName() +
                          QStringLiteral(" — ") + reason,
                      kit::ToastKind::Failure);
          });
  d_->grid.observeMarks();

  // The photo left open at quit keeps its last edit and a "Previous Session"
  // version, and both are on disk before the process ends.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    // Finalizing comes first because it can still hand an edit to the recipe store. Flushing
    // before it would leave that edit waiting as the process ends.
    d_->session->finalizeEditingSession();
    d_->recipeStore.flush();
    d_->presetStore.flush();
  });
  // A prompt that waited for an account runs once the user has signed in.
  d_->auth.setOnSignIn([self = QPointer<LibraryStore>(this)] {
    if (self) self->d_->agent.retryPendingPrompt(*self->d_->session);
  });
  // The screen source is optional. Of the proof modes, MatchDisplay is the one that follows the
  // display, so a changed screen configuration pushes the profile again for that mode alone.
  if (d_->screen) {
    connect(d_->screen.get(), &ScreenProfileSource::configurationChanged, this, [this] {
      if (d_->proofMode.kind() == bridge::ProofMode::Kind::MatchDisplay) pushProofMode();
    });
  }
}

// The order matters: a pending commit is persisted into the recipe store, the stores are flushed,
// and only then is it asked what remains unsaved. Asked earlier, it would count work that was
// merely waiting. The session is not finalized here; the aboutToQuit handler does that.
UnsavedWork LibraryStore::saveBeforeQuit() {
  if (d_->session->hasPendingCommit()) d_->session->persist();
  d_->recipeStore.flush();
  d_->presetStore.flush();
  UnsavedWork work;
  work.photoPaths = d_->recipeStore.unsavedPhotos();
  // One reason stands for the whole list: the first one found. If the first path has none and the
  // second says "disk full", the result carries "disk full" and later paths are not asked.
  for (const QString &path : std::as_const(work.photoPaths))
    if (!work.reason) work.reason = d_->recipeStore.failure(path);
  work.presets = !d_->presetStore.isSaved();
  return work;
}

// ---- members ----

bridge::GradingEngine &LibraryStore::engine() { return *d_->engine; }
// Empty when the engine gave no parameter specs at construction, so callers must check it.
std::optional<bridge::RecipeContract> LibraryStore::contract() const { return d_->contract; }
const QList<bridge::PresetInfo> &LibraryStore::presets() const { return d_->presets; }
bridge::Recipe LibraryStore::defaultRecipe() const { return d_->defaultRecipe; }
const QString &LibraryStore::statusMessage() const { return d_->statusMessage; }
kit::ToastCenter &LibraryStore::toasts() { return d_->toasts; }
kit::ActionHUDCenter &LibraryStore::actionHUD() { return d_->actionHUD; }
FolderModel &LibraryStore::folders() { return *d_->folders; }
const FolderModel &LibraryStore::folders() const { return *d_->folders; }
bridge::RecipeSidecarStore &LibraryStore::recipeStore() { return d_->recipeStore; }
presets::PresetStore &LibraryStore::presetStore() { return d_->presetStore; }
GradedThumbCache &LibraryStore::gradedThumbCache() { return d_->gradedThumbCache; }
account::AuthClient &LibraryStore::auth() { return d_->auth; }
account::Entitlements &LibraryStore::entitlements() { return d_->entitlements; }
presets::PresetAgentSession &LibraryStore::agent() { return d_->agent; }
int LibraryStore::focusAIRequestToken() const { return d_->focusAIRequestToken; }
const bridge::ProofMode &LibraryStore::proofMode() const { return d_->proofMode; }
CullStore &LibraryStore::cullStore() { return d_->cullStore; }
SharpnessStore &LibraryStore::sharpnessStore() { return d_->sharpnessStore; }
EditedStateStore &LibraryStore::editedStateStore() { return d_->editedStateStore; }
SyncedTodayStore &LibraryStore::syncedTodayStore() { return d_->syncedTodayStore; }
RecentItemsStore &LibraryStore::recentItems() { return *d_->recentItems; }
shell::WorkspaceModule LibraryStore::module() const { return d_->module; }
const std::optional<shell::SidebarRoute> &LibraryStore::sidebarSelection() const { return d_->sidebarSelection; }
int LibraryStore::probeTick() const { return d_->probeTick; }
int LibraryStore::sidebarToggleRequest() const { return d_->sidebarToggleRequest; }
bool LibraryStore::autoAdvance() const { return d_->autoAdvance; }
// Dereferenced without a check. The session exists from the middle of the store's constructor on,
// so collaborators built with Private must not ask for it while they are being constructed.
session::EditSession &LibraryStore::session() { return *d_->session; }
const session::EditSession &LibraryStore::session() const { return *d_->session; }
exporting::ExportController &LibraryStore::exportController() { return d_->exportController; }
shell::AppDefaults &LibraryStore::defaults() { return d_->defaults; }
// This may be the provider shared by the whole process, so what is set on it or dropped from it
// can affect other users of that provider.
ThumbnailProvider &LibraryStore::thumbnails() { return d_->thumbnails; }
const std::optional<bridge::EditDoc> &LibraryStore::previousDevelopDoc() const { return d_->previousDevelopDoc; }
CullWriter &LibraryStore::cullWriter() { return d_->cullWriter; }

void LibraryStore::setModule(shell::WorkspaceModule module) {
  kit::assignNotifying(*this, d_->module, module, &LibraryStore::moduleChanged);
}

void LibraryStore::setAutoAdvance(bool on) {
  kit::assignNotifying(*this, d_->autoAdvance, on, &LibraryStore::autoAdvanceChanged);
}

// ---- status line ----

void LibraryStore::setStatus(const QString &text, std::optional<kit::ToastKind> toast) {
  // Without a kind the text goes to the status line alone.
  setTransient(text);
  if (toast) d_->toasts.show(text, *toast);
}

// Each text gets its full lifetime. With one text set at 0 s and another at 3 s, the clear moves
// from 4 s to 7 s, so the first text's timer cannot wipe the second early.
void LibraryStore::setTransient(const QString &text) {
  d_->statusClear.stop();
  kit::assignNotifying(*this, d_->statusMessage, text, &LibraryStore::statusMessageChanged);
  d_->statusClear.start(kit::timerIntervalMs(transientStatusLifetime));
}

void LibraryStore::setStatusMessage(const QString &text) {
  kit::assignNotifying(*this, d_->statusMessage, text, &LibraryStore::statusMessageChanged);
}

void LibraryStore::showActionHUD(const QString &text) { d_->actionHUD.show(text); }

// ---- counters and self-check hooks ----

void LibraryStore::requestSidebarToggle() {
  // A counter instead of a flag: two requests in a row give two different values, and nobody has
  // to reset it after handling one.
  ++d_->sidebarToggleRequest;
  emit sidebarToggleRequestChanged();
}

void LibraryStore::requestAIFocus() {
  ++d_->focusAIRequestToken;
  emit focusAIRequestTokenChanged();
}

void LibraryStore::toggleModuleForProbe() {
  // Develop goes to Library, and whatever else is current goes to Develop.
  setModule(d_->module == shell::WorkspaceModule::Develop ? shell::WorkspaceModule::Library
                                                          : shell::WorkspaceModule::Develop);
}

void LibraryStore::pokeForProbe() {
  ++d_->probeTick;
  emit probeTickChanged();
}

// ---- background scoring ----

void LibraryStore::ensureSharpnessScored() { d_->sharpnessStore.ensureScored(d_->folders->photos()); }

// Scores the folder model's whole list, not the filtered grid, so changing a filter needs no new
// run. The default recipe goes along with the saved ones as the measure of what counts as edited.
void LibraryStore::ensureEditedStateScored() {
  d_->editedStateStore.ensureScored(d_->folders->photos(), d_->recipeStore, d_->defaultRecipe);
}

void LibraryStore::ensureSyncedTodayScored() {
  d_->syncedTodayStore.ensureScored(d_->folders->photos(), d_->recipeStore);
}

// ---- the edit session's and the export controller's needs ----

void LibraryStore::setEdited(const QString &photoPath, bool hasEdits) { d_->editedStateStore.set(photoPath, hasEdits); }

bool LibraryStore::gradedThumbIsUpToDate(const QString &photoPath, const QString &renderHash) const {
  return d_->gradedThumbCache.isUpToDate(photoPath, renderHash);
}

// The hash stored here is the one gradedThumbIsUpToDate is later asked about, so both callers must
// derive it in the same way for a thumbnail to be found current.
void LibraryStore::storeGradedThumb(const QImage &image, const QString &photoPath, const QString &renderHash) {
  d_->gradedThumbCache.store(image, photoPath, renderHash);
}

exporting::ExportOptionsM LibraryStore::exportOptions() const { return d_->exportController.options(); }

void LibraryStore::revealFile(const QString &path) { d_->fileActions.revealFile(path); }

// Both conversions give the same Services object, seen through two interfaces. It belongs to d_,
// so the reference must not be kept beyond the store's life.
LibraryStore::operator session::SessionLibrary &() { return d_->services; }

LibraryStore::operator exporting::ExportLibrary &() { return d_->services; }

std::optional<exporting::OpenPhoto> LibraryStore::Services::openPhoto() const {
  // Both the identifier and the path are needed; with either missing the answer is that no photo
  // is open.
  const session::EditSession &session = store_.session();
  // While another photo opens, the one installed is not the photo named.
  if (!session.photoId() || !session.photoPath() || session.refusesEdits()) return std::nullopt;
  return exporting::OpenPhoto{*session.photoId(), *session.photoPath(), session.photoName()};
}

QFuture<exporting::ExportFailure> LibraryStore::Services::exportOpenPhoto(const QString &targetPath,
                                                                          const exporting::ExportOptionsM &options) {
  // The continuation captures nothing and works from the outcome alone. It has no context object,
  // so it is not bound to the GUI thread and must not begin to touch the store or a view.
  return store_.session().exportPhoto(targetPath, options).then([](const session::EditSession::ExportOutcome &outcome) {
    if (std::holds_alternative<bridge::EngineError>(outcome))
      return exporting::ExportFailure(exporting::exportFailureText(std::get<bridge::EngineError>(outcome)));
    // The session's own export error gets one fixed text whatever its value, while an engine error
    // above brings its own.
    if (std::holds_alternative<session::EditSession::ExportError>(outcome))
      return exporting::ExportFailure(QStringLiteral("No photo is open"));
    // A failure without text stands for success, so the caller tells the two apart by whether it
    // holds a message.
    return exporting::ExportFailure();
  });
}

void LibraryStore::Services::commitOpenPhoto(const QString &label) { store_.session().commit(label); }

}  // namespace vornel::library
