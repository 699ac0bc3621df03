/*
 * Builds a library store whose surroundings the test controls, and drives it. The constructor
 * prepares the settings, the account client and the thumbnail provider; a test then sets the
 * members it needs and calls makeStore(), which hands them to the store. The helpers act on that
 * store and wait on the event loop for the outcome, so they need makeStore() first. Destruction
 * frees whatever the test held back before it waits for it.
 */
#include "store_fixture.h"

#include "account/auth_client.h"
#include "photos/library_formats.h"
#include "library/photo_reads_at_quit.h"
#include "library/thumbnail_provider.h"
#include "session/edit_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

namespace vornel::library::test {

// The decoder keeps a pointer to this recorder, so the recorder has to outlive the provider's
// decodes. A request is noted as name@size, a.jpg at 256 as a.jpg@256, before any wait, so a test
// can see that a held decode has begun.
ThumbnailProvider::Decoder ThumbnailRecorder::decoder() {
  return [this](const QString &path, int maxPixel) {
    const QString name = QFileInfo(path).fileName();
    bool wait = false;
    {
      const QMutexLocker lock(&mutex_);
      requests_.append(name + u'@' + QString::number(maxPixel));
      wait = name == held_;
    }
    // Waits with the mutex already unlocked; otherwise requests() would block for as long as a
    // decode is held.
    if (wait) gate_.acquire();
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
  };
}

QStringList ThumbnailRecorder::requests() const {
  const QMutexLocker lock(&mutex_);
  return requests_;
}

BackupSettling::Listen PutRightListener::listen() {
  return [this](BackupSettling::PutRight told) {
    const QMutexLocker lock(&mutex_);
    told_ = std::move(told);
  };
}

// Copies the callback under the lock and calls it outside, since the mutex isn't recursive and a
// callback that came back to this listener would deadlock.
void PutRightListener::tell(const QString &photo) {
  BackupSettling::PutRight told;
  {
    const QMutexLocker lock(&mutex_);
    told = told_;
  }
  if (told) told(photo);
}

StoreFixture::StoreFixture() {
  vornel::test::ensureCoreApplication();
  defaults = std::make_unique<shell::AppDefaults>(dir.filePath(QStringLiteral("settings.json")));
  auth = std::make_unique<account::AuthClient>(keyring, *defaults, std::nullopt, account::AuthClient::Options{});
  ThumbnailProvider::Limits limits;
  limits.threads = 1;
  provider = std::make_unique<ThumbnailProvider>(limits, recorder.decoder());
  QDir(dir.path()).mkpath(QStringLiteral("library"));
}

// The order matters: held decodes and scans get their permits first, or the waits below would
// never end. The store goes before the provider, to which it was given a plain pointer.
StoreFixture::~StoreFixture() {
  recorder.release();
  if (scanPermits) scanPermits->release(1000);
  store.reset();
  provider->waitForDone();
  // The folder scans run on the global pool and the mark reads on the
  // photo-reading pools; the test's application object is never destroyed,
  // so nothing else waits for them before the process's static data (the
  // pools among it) goes away.
  QThreadPool::globalInstance()->waitForDone();
  photoReadsEndWithin(std::chrono::minutes(1));
}

void StoreFixture::makeStore() {
  LibraryStore::Seams seams;
  seams.fileRevealer = revealer;
  seams.openPanel = openPanel;
  seams.dialogs = dialogs;
  seams.clock = clock;
  seams.screen = screen;
  seams.thumbnails = provider.get();
  seams.recipeDirectory = dir.filePath(QStringLiteral("recipes"));
  seams.presetDirectory = dir.filePath(QStringLiteral("presets"));
  // The scan shares ownership of the list and the permits, so it never reaches into the fixture.
  // It reads the list after getting its permit: photos set while it waits are the ones it returns.
  seams.folderSetup.work.photosInTrees = [scanned = scanned_, permits = scanPermits](const QList<FolderItem> &) {
    if (permits) permits->acquire();
    return *scanned;
  };
  seams.cullWrite = cullWrite;
  seams.listenForPhotosPutRight = putRight.listen();
  seams.settleBackupsLeft = settleBackupsLeft;
  seams.cutShortRewriteOf = cutShortRewriteOf;
  if (refuseRecentAccess) {
    seams.recentItemsPolicy = SecurityScopedBookmarks::Policy::requireSecurityScope;
    seams.recentItemsAccess = std::make_unique<RefusingAccess>();
  }
  store = std::make_unique<LibraryStore>(engine, *auth, *defaults, std::move(seams));
}

// Answers the newest open the engine has recorded, so openFile() must have reached the engine by
// the time it returns. A failed ASSERT leaves only this helper, and the calling test goes on.
void StoreFixture::openAnswered(const QString &path, const QString &id) {
  store->openFile(QUrl::fromLocalFile(path));
  engine->opens.last().answer(
      bridge::PhotoMeta{.id = id, .name = QFileInfo(path).fileName(), .width = 60, .height = 40});
  ASSERT_TRUE(waitFor([&] { return store->session().photoId() == id; }));
}

// The wait compares whole lists, so pass the photos in the order the model shows them. With
// scanPermits set, release a permit beforehand or the wait runs out.
void StoreFixture::listPhotos(const QList<LibraryPhoto> &photos) {
  *scanned_ = photos;
  ASSERT_TRUE(store->folders().addRoot(QUrl::fromLocalFile(dir.filePath(QStringLiteral("library")))));
  store->folders().showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return store->folders().photos() == photos; }));
}

LibraryPhoto StoreFixture::photo(const QString &name, int hour, bool create) {
  LibraryPhoto p;
  p.id = QDir::cleanPath(dir.filePath(QStringLiteral("library/") + name));
  p.url = QUrl::fromLocalFile(p.id);
  p.filename = name;
  p.ext = QFileInfo(name).suffix().toLower();
  p.isRaw = LibraryFormats::isRaw(p.ext);
  // Stays fixed even when the file is created, so the photo's value doesn't depend on when the
  // test runs.
  p.fileModified = LibraryPhoto::distantPast();
  p.captureDate = QDateTime(QDate(2024, 3, 1), QTime(hour, 0));
  if (create) {
    QFile file(p.id);
    if (file.open(QIODevice::WriteOnly)) file.write("x");
  }
  return p;
}

bool StoreFixture::waitFor(const std::function<bool()> &condition) {
  return vornel::test::runEventLoopUntil(condition, 30000);
}

}  // namespace vornel::library::test
