// The Develop bench's status cluster over a real library store: what it shows
// as the store, the open photo and an export change, and its three links.

#include "library/views/develop_status_cluster.h"

#include "bridge/engine_replies.h"
#include "basics/proof_mode.h"
#include "export/controller/export_dialogs.h"
#include "kit/views/elided_label.h"
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// The application object comes from the folder's global test environment.

namespace vornel::library::test {
namespace {

// Every export goes to the folder given.
class FolderAnswer final : public exporting::ExportDialogs {
 public:
  explicit FolderAnswer(QString folder) : folder_(std::move(folder)) {}
  // Only chooseFolder gives an answer; an export that asked for a file or a name would get an
  // empty optional.
  std::optional<QString> chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
  std::optional<QString> chooseFolder(const QString &, const QString &) override { return folder_; }
  std::optional<QString> askName(const QString &, const QString &, const QString &, QSize) override { return {}; }

 private:
  QString folder_;
};

// Keeps a shown cluster on a fresh store for each test. The tests change the store and read the
// cluster's children by object name.
class DevelopStatusClusterTest : public StoreFixture {
 protected:
  void SetUp() override {
    makeStore();
    // The cluster is built on a reference to the store, so makeStore has to come first.
    cluster = std::make_unique<DevelopStatusCluster>(*store);
    cluster->resize(1400, 44);
    cluster->show();
  }
  // The cluster goes while its store still exists. Waiting for the cull writer then keeps a write
  // queued by setCull from running on into the fixture's own teardown.
  void TearDown() override {
    cluster.reset();
    store->cullWriter().waitForDone();
  }

  // The type is part of the search: a child with the right name but another class counts as
  // missing and is reported by name.
  template <class T = QWidget>
  T *item(const char *name) const {
    T *found = cluster->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // isVisibleTo asks whether the item would show if the cluster did, so the answer does not depend
  // on the state of the window.
  bool shows(const char *name) const { return item(name)->isVisibleTo(cluster.get()); }
  QString text(const char *name) const { return item<QLabel>(name)->text(); }

  // Plays the engine's part in opening a photo: waits for the request, answers the newest one,
  // then waits until the session has taken the reply. The waits accept any request and any photo
  // id, so this suits the first open of a test.
  void openPhoto(const LibraryPhoto &photo) {
    store->open(photo);
    ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty(); }));
    engine->opens.last().answer(bridge::PhotoMeta{.id = "e", .name = photo.filename, .width = 6000, .height = 4000});
    ASSERT_TRUE(waitFor([&] { return store->session().photoId().has_value(); }));
  }

  std::unique_ptr<DevelopStatusCluster> cluster;
};

TEST_F(DevelopStatusClusterTest, WithoutAPhotoOnlyTheLibrarysOwnNewsShows) {
  EXPECT_FALSE(shows("develop.status.line")) << "the empty state already says it";
  for (const char *absent :
       {"develop.status.reveal", "develop.status.clearFilter", "develop.exportProgressPill", "develop.status.proof",
        "develop.status.autoSync", "develop.status.marks", "develop.status.dimensions", "develop.status.megapixels"}) {
    EXPECT_FALSE(shows(absent)) << absent;
  }
  store->setStatusMessage(QStringLiteral("Scanning Holiday…"));
  ASSERT_TRUE(shows("develop.status.line"));
  EXPECT_EQ(text("develop.status.line"), "Scanning Holiday…");

  // Proof and auto sync are both on for a while, then proof alone is turned off, which has to hide
  // its item again.
  store->setProofMode(bridge::ProofMode::matchDisplay());
  EXPECT_EQ(text("develop.status.proof"), "Proof: Match Display");
  store->setAutoSyncEnabled(true);
  EXPECT_EQ(text("develop.status.autoSync"), "Auto Sync · idle");
  store->setProofMode(bridge::ProofMode::off());
  EXPECT_FALSE(shows("develop.status.proof"));
}

TEST_F(DevelopStatusClusterTest, TheOpenPhotosMarksAndSizeFollowTheStore) {
  const LibraryPhoto a = photo("a.jpg", 9, true);
  listPhotos({a, photo("b.jpg", 10, true)});
  openPhoto(a);
  EXPECT_TRUE(shows("develop.status.line"));
  // Built with the default locale, as the digit grouping differs: 6000 may read 6,000 or 6.000.
  EXPECT_EQ(text("develop.status.dimensions"), QLocale().toString(6000) + " × " + QLocale().toString(4000));
  // 6000 × 4000 is 24,000,000 pixels, hence 24.0.
  EXPECT_EQ(text("develop.status.megapixels"), "24.0 MP");
  EXPECT_FALSE(shows("develop.status.marks")) << "unflagged and unrated";

  store->setCull(a.id, 4, CullFlag::pick);
  ASSERT_TRUE(waitFor([&] { return shows("develop.status.marks"); }));
  EXPECT_EQ(item("develop.status.marks")->accessibleName(), "Pick, 4 stars");

  store->setAutoSyncEnabled(true);
  // The open photo is not counted as a target. With a alone selected there is nobody to sync to;
  // adding b makes two selected but one target.
  store->handleGridSelect(a.id, GridSelectionMode::replace);
  EXPECT_EQ(text("develop.status.autoSync"), "Auto Sync · idle") << "only the open photo selected";
  store->handleGridSelect(photo("b.jpg", 10).id, GridSelectionMode::additive);
  EXPECT_EQ(text("develop.status.autoSync"), "Auto Sync → 1");
  EXPECT_EQ(item("develop.status.autoSync")->toolTip(),
            "Auto Sync — slider & curve moves broadcast live to 1 selected photo");
}

TEST_F(DevelopStatusClusterTest, TheFilterLinkClearsBothFilterAndRating) {
  const LibraryPhoto a = photo("a.jpg", 9, true);
  listPhotos({a, photo("b.jpg", 10, true), photo("c.jpg", 11, true)});
  // Only a gets a flag and a rating. It passes both the picks filter and the minimum of 2 with its
  // 3 stars, while b and c pass neither, hence 1 of 3.
  store->setCull(a.id, 3, CullFlag::pick);
  store->setGridFilter(GridFilter::picks);
  store->setGridMinimumRating(2);
  ASSERT_TRUE(
      waitFor([&] { return item<QAbstractButton>("develop.status.clearFilter")->text() == "Picks · ★≥2 · 1 of 3"; }));
  EXPECT_TRUE(shows("develop.status.clearFilter"));

  // One click has to reset both settings, since the link's text names them together.
  QTest::mouseClick(item("develop.status.clearFilter"), Qt::LeftButton);
  EXPECT_EQ(store->gridFilter(), GridFilter::all);
  EXPECT_EQ(store->gridMinimumRating(), 0);
  EXPECT_FALSE(shows("develop.status.clearFilter"));
}

TEST_F(DevelopStatusClusterTest, ThePillCancelsTheRunningExportAndRevealFollowsIt) {
  const LibraryPhoto a = photo("a.jpg", 9, true);
  listPhotos({a});
  QDir(dir.path()).mkpath("out");
  // Set before the batch starts, so the folder question is answered without a real dialog.
  store->exportController().setDialogs(std::make_shared<FolderAnswer>(dir.filePath("out")));
  store->exportController().startBatch({a});
  ASSERT_TRUE(store->exportController().isExporting());
  ASSERT_TRUE(shows("develop.exportProgressPill"));
  // The first photo is being exported.
  ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty(); }));
  // The count is still 0 while the first photo is in progress.
  EXPECT_EQ(text("develop.exportProgressPill.text"), "Exporting 0/1");

  // Cancelling only records a request. The pill has to stay until isExporting turns false, which
  // happens after the photo in hand is done.
  QTest::mouseClick(item("develop.exportProgressPill.cancel"), Qt::LeftButton);
  EXPECT_TRUE(store->exportController().cancelRequested());
  EXPECT_TRUE(shows("develop.exportProgressPill")) << "until the export has stopped";

  // The photo being exported still finishes.
  engine->opens.last().answer(bridge::PhotoMeta{.id = "x", .name = "a.jpg", .width = 60, .height = 40});
  // The export request follows only after the open has been answered, so the two replies are given
  // in this order.
  ASSERT_TRUE(waitFor([&] { return !engine->exports.isEmpty(); }));
  engine->exports.last().answer(bridge::Done{});
  ASSERT_TRUE(waitFor([&] { return !store->exportController().isExporting(); }));
  EXPECT_FALSE(shows("develop.exportProgressPill"));
  // The cancelled batch still finished its one photo, so there is something to reveal.
  ASSERT_TRUE(shows("develop.status.reveal"));
  EXPECT_EQ(item("develop.status.reveal")->toolTip(), "Reveal the last export in the file manager");
  QTest::mouseClick(item("develop.status.reveal"), Qt::LeftButton);
  // The revealer is given the chosen folder, not the exported file.
  EXPECT_EQ(revealer->revealed, QStringList{dir.filePath("out")});
}

}  // namespace
}  // namespace vornel::library::test
