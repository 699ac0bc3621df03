/*
 * Checks PresetStore by what it leaves on disk: each test works in a temporary folder, changes
 * presets through the store, and then reads presets.json or opens a second store on the same
 * folder. Changes take effect in memory at once, while flush() makes sure that they have been
 * written, so it comes before a look at the file. The tests also cover the exchange text used for
 * import and export, the older file name, and files that cannot be read or written in full.
 */
#include "presets/preset_store.h"

#include "document/json_support.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>
#include <limits>

namespace vornel::presets {
namespace {

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// and not as an error of its own.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE can only be used in a function that returns void, and on failure it leaves this
// helper but not the calling test. The bytes are written out at the latest when the file object is
// destroyed on return.
void writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

bridge::Recipe warmRecipe() { return {{"temperature", 12.0}, {"exposure", 0.25}}; }

class PresetStoreTest : public ::testing::Test {
 protected:
  // If the folder could not be made, the paths built from it would point elsewhere, so no test
  // body runs then.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const char *name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

// A blank name becomes "My Preset", and a name already taken gets the next free number. The number
// is added after the cut to 40 characters, so such a name may be 42 long. Names that differ only
// in case do not clash, and spaces inside a name stay.
TEST_F(PresetStoreTest, NamesAreTrimmedCutAndMadeUnique) {
  PresetStore store(dir.path());
  const QString fifty(50, QChar('x'));
  // A braced list is evaluated from left to right, so the presets are saved in this order and the
  // numbers come out as expected.
  const QStringList names{
      store.save("   ", {}, {}, PresetProvenance::User, std::nullopt).name,
      store.save("", {}, {}, PresetProvenance::User, std::nullopt).name,
      store.save("\n", {}, {}, PresetProvenance::User, std::nullopt).name,
      store.save(fifty, {}, {}, PresetProvenance::User, std::nullopt).name,
      store.save(fifty, {}, {}, PresetProvenance::User, std::nullopt).name,
      store.save("my preset", {}, {}, PresetProvenance::User, std::nullopt).name,
      store.save(" Warm  Fade ", {}, {}, PresetProvenance::Ai, QString("warmer")).name,
  };
  EXPECT_EQ(names, (QStringList{"My Preset", "My Preset 2", "My Preset 3", QString(40, 'x'), QString(40, 'x') + " 2",
                                "my preset", "Warm  Fade"}));
  // Letters with combining accents count as one character each.
  const QString accented = QString("e\u0301").repeated(45);
  EXPECT_EQ(presetNameText(accented), QString("e\u0301").repeated(40));
}

TEST_F(PresetStoreTest, ChangesAreWrittenAndReadBack) {
  std::optional<PresetAsset> warm;
  {
    // The inner block destroys this store before the file is read, so what follows rests on the
    // disk alone.
    PresetStore store(dir.path());
    warm = store.save("Warm", warmRecipe(), bridge::CurvesM::identity, PresetProvenance::Ai, QString("make it warm"));
    const PresetAsset plain = store.save("Plain", {}, {}, PresetProvenance::User, std::nullopt);
    store.setFavourite(warm->id, true);
    store.move(warm->id, QString("  Summer  "));
    store.rename(plain.id, "   ");  // blank: nothing changes
    store.rename(plain.id, "Plainer");
    store.update(plain.id, warmRecipe(), bridge::CurvesM::identity);
    // An unknown id is ignored; the count of two below would show a wrong removal.
    store.remove("no-such-id");
    store.flush();
  }
  const QByteArray stored = readAll(path("presets.json"));
  const bridge::Json json = bridge::Json::parse(stored.toStdString());
  EXPECT_EQ(json["schemaVersion"], 2);
  EXPECT_EQ(json["assets"].size(), 2u);
  // Values that are not set are left out of the file and not written as null. The favourite flag
  // has no unset state and is written even when false.
  EXPECT_FALSE(json["assets"][1].contains("sourcePrompt"));
  EXPECT_FALSE(json["assets"][1].contains("folder"));
  EXPECT_EQ(json["assets"][1]["isFavourite"], false);
  EXPECT_FALSE(stored.contains("\n")) << "the store file is compact";

  PresetStore reread(dir.path());
  ASSERT_EQ(reread.assets().size(), 2);
  const PresetAsset &first = reread.assets()[0];
  EXPECT_EQ(first.id, warm->id);
  EXPECT_EQ(first.createdAt, warm->createdAt);
  EXPECT_EQ(first.folder, "Summer");
  EXPECT_TRUE(first.isFavourite);
  EXPECT_EQ(first.sourcePrompt, "make it warm");
  EXPECT_EQ(first.provenance, PresetProvenance::Ai);
  EXPECT_EQ(reread.assets()[1].name, "Plainer");
  EXPECT_EQ(reread.assets()[1].global, warmRecipe());

  // A blank folder name takes the preset out of its folder, unlike a blank preset name, which is
  // ignored.
  reread.move(first.id, QString("   "));
  EXPECT_EQ(reread.assets()[0].folder, std::nullopt);
}

// The views rebuild from the change signal; whatever befalls them then, the
// change is already on its way to the file.
TEST_F(PresetStoreTest, EveryChangeIsOnItsWayToTheFileBeforeAnyoneHearsOfIt) {
  // Made in a store of its own, so that the id is new to the store under test and the import
  // really adds something.
  const QByteArray exchange = [&] {
    PresetStore other(path("elsewhere"));
    other.save("Imported", {}, {}, PresetProvenance::User, std::nullopt);
    return *other.exportData(std::nullopt);
  }();
  PresetStore store(dir.path());
  const PresetAsset kept = store.save("Kept", {}, {}, PresetProvenance::User, std::nullopt);
  const PresetAsset gone = store.save("Gone", {}, {}, PresetProvenance::User, std::nullopt);
  QList<QByteArray> heard;  // what the file holds when the change is heard
  // Flushing inside the handler and reading the file through a second store shows what was due for
  // writing at that moment. A store that signalled first and queued the write afterwards would
  // show the old list here.
  QObject::connect(&store, &PresetStore::assetsChanged, [&] {
    store.flush();
    heard.append(*PresetStore(dir.path()).exportData(std::nullopt));
  });
  // Each entry has to be a real change, since one that alters nothing would not be heard. That is
  // why the import brings an unknown preset and a preset is set aside for removal.
  const std::function<void()> changes[] = {
      [&] { store.save("New", warmRecipe(), {}, PresetProvenance::User, std::nullopt); },
      [&] { store.rename(kept.id, "Renamed"); },
      [&] { store.setFavourite(kept.id, true); },
      [&] { store.move(kept.id, QString("Folder")); },
      [&] { store.update(kept.id, warmRecipe(), {}); },
      [&] { store.remove(gone.id); },
      [&] { store.importData(exchange); },
  };
  for (const std::function<void()> &change : changes) {
    heard.clear();
    change();
    // Exactly one signal for each change, the import included.
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0], *store.exportData(std::nullopt));
  }
}

TEST_F(PresetStoreTest, StoreFilesReadOrLeaveTheStoreEmpty) {
  // Ends after the curves with a comma, so each row can add its own date and close the braces. It
  // has no favourite flag, which must then read as false.
  const QString asset =
      R"({"id":"A","name":"Warm","provenance":"user","global":{"exposure":0.5},"curves":{"rgb":[],"r":[],"g":[],"b":[]},)";
  struct Case {
    const char *name;
    QString text;
    qsizetype presets;
  };
  // Version 1 files are still read, and a null prompt counts as none. A date with fractional
  // seconds, a date given as a number or an unknown provenance makes the file unreadable, and the
  // store then starts empty.
  const Case cases[] = {
      {"version 1", R"({"schemaVersion":1,"assets":[)" + asset + R"("createdAt":"2026-03-01T10:00:00Z"}]})", 1},
      {"null prompt",
       R"({"schemaVersion":2,"assets":[)" + asset + R"("createdAt":"2026-03-01T10:00:00Z","sourcePrompt":null}]})", 1},
      {"fractional seconds", R"({"schemaVersion":2,"assets":[)" + asset + R"("createdAt":"2026-03-01T10:00:00.5Z"}]})",
       0},
      {"numeric date", R"({"schemaVersion":2,"assets":[)" + asset + R"("createdAt":794570400}]})", 0},
      {"unknown provenance",
       R"({"schemaVersion":2,"assets":[)" + QString(asset).replace("\"user\"", "\"robot\"") +
           R"("createdAt":"2026-03-01T10:00:00Z"}]})",
       0},
      {"not json", "{", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    writeAll(folder.filePath("presets.json"), c.text.toUtf8());
    PresetStore store(folder.path());
    ASSERT_EQ(store.assets().size(), c.presets);
    if (c.presets) {
      EXPECT_FALSE(store.assets()[0].isFavourite);
      EXPECT_EQ(store.assets()[0].sourcePrompt, std::nullopt);
      EXPECT_EQ(store.assets()[0].createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    }
  }
}

TEST_F(PresetStoreTest, TheOldStoreFileIsCopiedOnce) {
  PresetStore first(path("old"));
  Q_UNUSED(first);
  QDir(dir.path()).mkpath("old");
  {
    PresetStore writer(path("writer"));
    writer.save("Kept", warmRecipe(), {}, PresetProvenance::User, std::nullopt);
    writer.flush();
  }
  // The older file has the same format under another name, so a current store can produce its
  // content.
  writeAll(path("old/looks.json"), readAll(path("writer/presets.json")));
  // With no presets.json in the folder, the constructor takes over looks.json. The new file is
  // there without a flush, and the old one stays.
  PresetStore migrated(path("old"));
  ASSERT_EQ(migrated.assets().size(), 1);
  EXPECT_EQ(migrated.assets()[0].name, "Kept");
  EXPECT_TRUE(QFile::exists(path("old/looks.json")));
  EXPECT_TRUE(QFile::exists(path("old/presets.json")));
}

TEST_F(PresetStoreTest, ExchangeAddsOnlyNewPresetsAsTheUsers) {
  PresetStore source(path("source"));
  source.save("Warm", warmRecipe(), {}, PresetProvenance::Ai, QString("warmer"));
  source.save("", {}, {}, PresetProvenance::User, std::nullopt);
  const PresetAsset ai = source.assets()[0];
  source.setFavourite(ai.id, true);
  source.move(ai.id, QString("Summer"));
  const auto exchange = source.exportData(std::nullopt);
  ASSERT_TRUE(exchange);
  EXPECT_TRUE(exchange->contains("\n  ")) << "the exchange text is indented";

  // The ids are already known, so nothing is added. The result is an empty list, which is a
  // success; a refused text gives no list at all.
  const auto again = source.importData(*exchange);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->isEmpty());

  // Both names are taken here under other ids, so the imported presets are new but have to be
  // renamed.
  PresetStore target(path("target"));
  target.save("Warm", {}, {}, PresetProvenance::User, std::nullopt);
  target.save("My Preset", {}, {}, PresetProvenance::User, std::nullopt);
  const auto added = target.importData(*exchange);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->size(), 2);
  EXPECT_EQ((*added)[0].name, "Warm 2");
  // Whatever is imported counts as the user's own, although this preset was made by the AI. Its
  // id, prompt, folder, favourite mark and date are kept.
  EXPECT_EQ((*added)[0].provenance, PresetProvenance::User);
  EXPECT_EQ((*added)[0].id, ai.id);
  EXPECT_EQ((*added)[0].sourcePrompt, "warmer");
  EXPECT_EQ((*added)[0].folder, "Summer");
  EXPECT_TRUE((*added)[0].isFavourite);
  EXPECT_EQ((*added)[0].createdAt, ai.createdAt);
  EXPECT_EQ((*added)[1].name, "My Preset 2");

  // The unknown id is passed over and does not make the export fail.
  const auto one = source.exportData(QSet<QString>{ai.id, "unknown"});
  ASSERT_TRUE(one);
  EXPECT_EQ(bridge::Json::parse(one->toStdString())["assets"].size(), 1u);

  QString error;
  // Valid JSON of the wrong shape is refused with a message.
  EXPECT_EQ(target.importData("[1,2]", &error), std::nullopt);
  EXPECT_FALSE(error.isEmpty());

  // JSON has no way to write NaN, so the export is refused and the message names the value at
  // fault.
  bridge::Recipe broken{{"exposure", std::numeric_limits<double>::quiet_NaN()}};
  source.update(ai.id, broken, {});
  EXPECT_EQ(source.exportData(std::nullopt, &error), std::nullopt);
  EXPECT_TRUE(error.contains("exposure")) << error.toStdString();
}

TEST_F(PresetStoreTest, AnUnreadableStoreFileIsKeptAsideBeforeItIsReplaced) {
  // The fraction in the date is what makes this file unreadable; the preset is otherwise complete,
  // so replacing the file outright would lose it.
  const QByteArray unreadable =
      R"({"schemaVersion":2,"assets":[{"id":"A","name":"Warm","provenance":"user","global":{},)"
      R"("curves":{"rgb":[],"r":[],"g":[],"b":[]},"createdAt":"2026-03-01T10:00:00.250Z"}]})";
  writeAll(path("presets.json"), unreadable);
  PresetStore store(dir.path());
  EXPECT_TRUE(store.assets().isEmpty());
  EXPECT_EQ(readAll(path("presets.json")), unreadable) << "nothing is touched at start-up";

  store.save("Fresh", warmRecipe(), {}, PresetProvenance::User, std::nullopt);
  // By the second write the file on disk is the store's own and readable, so no second copy may be
  // put aside.
  store.save("Second", {}, {}, PresetProvenance::User, std::nullopt);
  store.flush();
  const QStringList aside = QDir(dir.path()).entryList({"presets.json.unreadable-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1) << "kept once, by the first write";
  EXPECT_EQ(readAll(path(aside[0].toUtf8().constData())), unreadable);
  EXPECT_EQ(PresetStore(dir.path()).assets().size(), 2) << "save then flush is on disk";
}

TEST_F(PresetStoreTest, AWriteCutShortLeavesThePresetsAsTheyWere) {
  PresetStore store(dir.path());
  store.save("Warm", warmRecipe(), {}, PresetProvenance::User, std::nullopt);
  store.flush();
  const QByteArray before = readAll(path("presets.json"));
  {
    // Leaves room for 100 bytes more than the present file, too little for the 20 presets saved
    // below. The limit ends with the block.
    const vornel::test::FileSizeLimit full(before.size() + 100);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 20; ++i) store.save("More", warmRecipe(), {}, PresetProvenance::User, std::nullopt);
    store.flush();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[vornel] preset-store: save failed — File too large"),
              std::string::npos);
    EXPECT_FALSE(store.isSaved());
  }
  EXPECT_EQ(readAll(path("presets.json")), before);
  // Hidden files are listed too, so a partly written temporary file left behind would be found.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"presets.json"});

  // The list stays unsaved until a flush finds room and writes it again.
  EXPECT_FALSE(store.isSaved());
  // No change comes before this flush: the store remembers by itself that its list is still to be
  // written.
  store.flush();
  EXPECT_TRUE(store.isSaved());
  // The first preset and the 20 saved while there was no room.
  EXPECT_EQ(PresetStore(dir.path()).assets().size(), 21);
}

TEST_F(PresetStoreTest, ImportingItsOwnExportWritesNothing) {
  PresetStore store(dir.path());
  store.save("Warm/Cool", warmRecipe(), {}, PresetProvenance::User, std::nullopt);
  store.flush();
  const auto exchange = store.exportData(std::nullopt);
  ASSERT_TRUE(exchange);
  EXPECT_TRUE(exchange->contains("Warm/Cool")) << "\"/\" is not escaped";
  EXPECT_LT(exchange->indexOf("\"createdAt\""), exchange->indexOf("\"name\"")) << "keys are sorted";
  // With the file gone, even a write of the same content would give itself away by creating it
  // again.
  ASSERT_TRUE(QFile::remove(path("presets.json")));
  EXPECT_TRUE(store.importData(*exchange)->isEmpty());
  // Setting a flag to the value it already has must not count as a change either.
  store.setFavourite(store.assets()[0].id, false);  // already so
  store.flush();
  EXPECT_FALSE(QFile::exists(path("presets.json")));
}

}  // namespace
}  // namespace vornel::presets
