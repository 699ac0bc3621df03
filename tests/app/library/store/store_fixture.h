#pragma once

// The store and every store and controller it owns, which its tests drive
// and read.

#include "account/auth_client.h"
#include "export/controller/export_controller.h"
#include "kit/action_hud_center.h"
#include "kit/toast_center.h"
#include "library/cull_store.h"
#include "library/edited_state_store.h"
#include "library/file_revealing.h"
#include "library/graded_thumb_cache.h"
#include "library/store/library_batch_transaction.h"
#include "library/store/library_dialogs.h"
#include "library/store/library_store.h"
#include "library/store/library_store_seams.h"
#include "library/store/photo_open_panel.h"
#include "library/store/screen_profile_source.h"
#include "library/synced_today_store.h"
#include "library/thumbnail_provider.h"
#include "memory_keychain_backend.h"
#include "presets/preset_store.h"
#include "qt_event_loop.h"
#include "scripted_engine.h"
#include "basics/app_defaults.h"

#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vornel::library::test {

using session::test::ScriptedEngine;

// What the engine reports of an opened 600 × 400 photo named `id`.
inline bridge::PhotoMeta meta(const QString &id, bool isRaw = false) {
  return bridge::PhotoMeta{.id = id, .name = id, .width = 600, .height = 400, .isRaw = isRaw};
}

// The display's profile, as the test sets it.
class FakeScreen final : public ScreenProfileSource {
 public:
  std::optional<QByteArray> screenProfile() const override { return profile; }
  std::optional<QByteArray> profile = QByteArray("icc-profile-bytes");
};

class RecordingRevealer final : public FileRevealing {
 public:
  void reveal(const QString &path) override { revealed.append(path); }
  QStringList revealed;
};

class ScriptedOpenPanel final : public PhotoOpenPanel {
 public:
  std::optional<QUrl> choosePhoto() override { return choice; }
  std::optional<QUrl> choice;
};

// Answers the store's questions as the test scripted them; unscripted
// questions are cancelled.
class ScriptedLibraryDialogs final : public LibraryDialogs {
 public:
  bool confirmTrash(const QString &title, const QString &informativeText) override {
    asked.append(title + QStringLiteral(" | ") + informativeText);
    return confirm;
  }
  std::optional<QString> chooseFolder(const QString &message, const QString &acceptLabel) override {
    asked.append(message + QStringLiteral(" | ") + acceptLabel);
    return folder;
  }
  std::optional<QString> askName(const QString &message, const QString &informativeText, const QString &suggestion,
                                 QSize) override {
    asked.append(message + QStringLiteral(" | ") + informativeText + QStringLiteral(" | ") + suggestion);
    return name;
  }

  bool confirm = false;
  std::optional<QString> folder;
  std::optional<QString> name;
  QStringList asked;
};

// A bookmark access the test can refuse.
class RefusingAccess final : public BookmarkAccess {
 public:
  bool start(const QUrl &) override { return false; }
};

// Records every decode the provider runs, in order, and can hold the decodes
// of chosen files until released.
class ThumbnailRecorder {
 public:
  ThumbnailProvider::Decoder decoder();
  QStringList requests() const;
  // Decodes of file names in `held` wait until release().
  void hold(const QString &fileName) { held_ = fileName; }
  void release() { gate_.release(1000); }

 private:
  mutable QMutex mutex_;
  QStringList requests_;
  QString held_;
  QSemaphore gate_;
};

// Stands in for the writer's one listener of photos put right: the store
// sets it as it is made, and a test tells it from any thread, as the start,
// a writer of a photo or a sweep of its folder would.
class PutRightListener {
 public:
  BackupSettling::Listen listen();
  // Nothing is told before the store listens.
  void tell(const QString &photo);

 private:
  QMutex mutex_;
  BackupSettling::PutRight told_;
};

// A store over a scripted engine, a temporary settings file, a temporary
// recipe and preset folder, scripted folder scans and a thumbnail provider
// with a recording decoder.
class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture();
  ~StoreFixture() override;

  // Makes the store; settings written before it are read at creation.
  void makeStore();
  // Lists these photos in the folder model as its all-photos scan, and
  // waits until they are listed.
  void listPhotos(const QList<LibraryPhoto> &photos);
  // What the following scans find, whichever folder they look at.
  void setScannedPhotos(const QList<LibraryPhoto> &photos) { *scanned_ = photos; }
  // A photo file in the temporary folder, taken on 1 March 2024 at `hour`;
  // the file itself exists when `create` is set.
  LibraryPhoto photo(const QString &name, int hour, bool create = false);
  // Runs the loop until the condition holds (generously, for loaded machines).
  static bool waitFor(const std::function<bool()> &condition);
  // Opens the photo file in Develop, the engine answering it as a 60 × 40
  // photo with this id, and waits until the session shows it.
  void openAnswered(const QString &path, const QString &id);

  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  account::MemoryKeychainBackend keyring;
  std::unique_ptr<account::AuthClient> auth;
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  ThumbnailRecorder recorder;
  std::unique_ptr<ThumbnailProvider> provider;
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
  std::shared_ptr<ScriptedOpenPanel> openPanel = std::make_shared<ScriptedOpenPanel>();
  std::shared_ptr<ScriptedLibraryDialogs> dialogs = std::make_shared<ScriptedLibraryDialogs>();
  // The store's clock, when set before makeStore().
  std::function<QDateTime()> clock;
  // Set before makeStore() to make the recent items refuse access.
  bool refuseRecentAccess = false;
  // Set before makeStore() to make every scan wait for one of its permits.
  std::shared_ptr<QSemaphore> scanPermits;
  // Set before makeStore() to stand in for the XMP writer.
  CullWriter::Write cullWrite;
  // Set before makeStore() to stand in for the settling of what earlier
  // runs left half rewritten, which tells `putRight` of each photo.
  BackupSettling::Settle settleBackupsLeft;
  PutRightListener putRight;
  // Set before makeStore() to stand in for the writer's check of a rewrite
  // of a photo cut short.
  CutShortCheck cutShortRewriteOf;
  std::unique_ptr<LibraryStore> store;

 private:
  std::shared_ptr<QList<LibraryPhoto>> scanned_ = std::make_shared<QList<LibraryPhoto>>();
};

}  // namespace vornel::library::test
