// The presets drawer's rules: lore lines, search, grouping and order, the
// stored layout, preview answers and the exchange outcomes.

#include "presets/drawer_rules.h"
#include "support/fifo_watch.h"
#include "presets/drawer_sections.h"
#include "presets/preset_exchange.h"
#include "presets/preset_lore.h"
#include "presets/preset_previews.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vornel::presets {
namespace {

// The id joins name and folder, as in "Duskstreet", so one name in two folders gives two ids.
PresetAsset asset(const QString &name, std::optional<QString> folder = std::nullopt, bool favourite = false) {
  return PresetAsset{.id = name + folder.value_or(QString()), .name = name, .folder = folder, .isFavourite = favourite};
}

// Only the name is set, so the section a built-in lands in here follows from its name.
bridge::PresetInfo builtIn(const QString &name) { return bridge::PresetInfo{.name = name}; }

// Section titles, each followed by its entries' names.
QStringList outline(const QList<DrawerSection> &sections) {
  // A section keeps the user's presets and the built-ins in separate lists; both go on one line,
  // the user's first. An empty section still gives its title, as in "Street: ".
  QStringList lines;
  for (const DrawerSection &section : sections) {
    QStringList names;
    for (const PresetAsset &a : section.assets) names.append(a.name);
    for (const bridge::PresetInfo &p : section.presets) names.append(p.name);
    lines.append(section.title + ": " + names.join(", "));
  }
  return lines;
}

TEST(PresetLore, TableLinesThenTheFamilyLine) {
  // The table is matched with case, so "golden hour" misses the line of "Golden Hour" and gets a
  // family line. A word within the name picks the family: "My Mono" reads as monochrome. The empty
  // name and "None" share one line.
  const std::pair<QString, QString> cases[] = {
      {"Golden Hour", "Glowing amber highlights, open shadows and subdued blues — warm late light."},
      {"golden hour", "A film-style grade built from the shared preset contract."},
      {"Summer", "A film-style grade built from the shared preset contract."},
      {"My Mono", "A monochrome film grade."},
      {"Phone Look", "A digital-camera character grade."},
      {"", "No preset — the neutral develop."},
      {"None", "No preset — the neutral develop."},
      {"Digicam", "Punchy cool colour, crisp sharpening and coloured noise — a 2000s CCD compact."},
  };
  for (const auto &[name, line] : cases) EXPECT_EQ(PresetLore::line(name), line) << name.toStdString();
  // Adding or removing an entry means changing this count.
  EXPECT_EQ(PresetLore::provenance().size(), 20);
}

TEST(DrawerSections, SearchFindsNamesAsTypedInAnyCase) {
  const QList<bridge::PresetInfo> builtIns{builtIn("Mono Fade"), builtIn("Golden Hour")};
  const QList<PresetAsset> mine{asset("my mono look"), asset("Warm")};
  // The search covers both lists, and a section without a match is dropped.
  EXPECT_EQ(outline(drawerSections(mine, builtIns, "MONO")),
            (QStringList{"My Presets: my mono look", "B&W: Mono Fade"}));
  // The search text is not trimmed. "Mono Fade" ends where the typed space would have to match.
  EXPECT_TRUE(drawerSections(mine, builtIns, "fade ").isEmpty());
  // An empty search keeps everything: My Presets and one section for each of the two built-ins.
  EXPECT_EQ(drawerSections(mine, builtIns, "").size(), 3);
}

TEST(DrawerSections, OrderIsPlainCodePointOrderAndStable) {
  // Capitals have lower code points than small letters, so "Zed" comes before "alpha".
  EXPECT_EQ(outline(drawerSections({asset("beta"), asset("Alpha"), asset("alpha"), asset("Zed")}, {}, "")),
            (QStringList{"My Presets: Alpha, Zed, alpha, beta"}));
  // Composed and decomposed forms of one name are equal, after "f" (their
  // first letter is U+00E9 once composed); the earlier stays first.
  PresetAsset composed = asset("\u00e9clair");
  // The two names compare as equal, so the ids are what tells the entries apart.
  composed.id = "first";
  PresetAsset decomposed = asset("e\u0301clair");
  decomposed.id = "second";
  // "f" is given last and must still come first. Compared without composing, the second name would
  // start with a plain "e" and sort before it.
  const QList<DrawerSection> sections = drawerSections({composed, decomposed, asset("f")}, {}, "");
  ASSERT_EQ(sections.size(), 1);
  EXPECT_EQ(sections[0].assets[0].name, "f");
  EXPECT_EQ(sections[0].assets[1].id, "first");
  EXPECT_EQ(sections[0].assets[2].id, "second");
  // A name that is the start of another sorts before it.
  EXPECT_TRUE(presetNameLess("ab", "abc"));
  EXPECT_FALSE(presetNameLess("abc", "ab"));
}

TEST(DrawerSections, FavouritesFoldersAndUnfiledWithTheirKeys) {
  // The favourite "Night" is listed under Favourites alone, yet its folder keeps a section, now
  // empty. "Street" and "street" are two folders because case counts.
  const QList<PresetAsset> mine{asset("Night", "Street", true), asset("Dusk", "street"), asset("Loose"),
                                asset("Dawn", "street")};
  // Built-ins with an empty name or "None" in any case, here "NONE", get no place in the sections.
  const QList<bridge::PresetInfo> builtIns{builtIn("Golden Hour"), builtIn(""), builtIn("NONE"), builtIn("Digicam")};
  const QList<DrawerSection> sections = drawerSections(mine, builtIns, "");
  EXPECT_EQ(outline(sections), (QStringList{"Favourites: Night", "Street: ", "street: Dawn, Dusk", "My Presets: Loose",
                                            "Film: Golden Hour", "Digital: Digicam"}));
  QStringList keys;
  for (const DrawerSection &section : sections) keys.append(section.storageKey);
  // The keys differ from the titles: "Favourites" has the key "Favourite Presets". Folder keys
  // keep the case of the name, so the two street folders do not share one.
  EXPECT_EQ(keys, (QStringList{"Favourite Presets", "Preset Folder Street", "Preset Folder street", "My Presets",
                               "Preset Category film", "Preset Category digital"}));

  // "B&W Film" holds the words of two categories, and B&W wins. With no presets of the user's own
  // there is no My Presets section.
  EXPECT_EQ(outline(drawerSections({}, {builtIn("B&W Film"), builtIn("Golden Hour")}, "")),
            (QStringList{"Film: Golden Hour", "B&W: B&W Film"}));
}

TEST(DrawerRules, LayoutTextsHelpTagsAndOutcomeCounts) {
  const struct {
    QString stored;
    BrowseLayout layout;
    // Empty for a stored text that is not a known layout. "foo" is then shown as a list, but no
    // segment is marked as selected.
    std::optional<BrowseLayout> segment;
    QString helpTag;
  } cases[] = {
      {"grid", BrowseLayout::Grid, BrowseLayout::Grid, "Thumbnail grid"},
      {"list", BrowseLayout::List, BrowseLayout::List, "Compact list"},
      {"foo", BrowseLayout::List, std::nullopt, "Compact list"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(browseLayout(c.stored), c.layout) << c.stored.toStdString();
    EXPECT_EQ(selectedLayoutSegment(c.stored), c.segment) << c.stored.toStdString();
    EXPECT_EQ(layoutHelpTag(c.stored), c.helpTag) << c.stored.toStdString();
  }
  EXPECT_EQ(importedPresetsText(0), "No new presets to import");
  EXPECT_EQ(importedPresetsText(1), "Imported 1 preset");
  EXPECT_EQ(importedPresetsText(3), "Imported 3 presets");
  EXPECT_EQ(nonePreset().name, "None");
  EXPECT_EQ(nonePreset().curves, bridge::CurvesM::identity);
}

// Encodes a real picture, so the previews have something to decode. PNG is lossless, which lets
// the test compare a pixel's colour exactly.
QByteArray png(QColor colour) {
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(PresetPreviews, AnswersCountOnlyForTheOpenPhoto) {
  PresetPreviews previews;
  // Of these four entries only the first gives a picture: the second repeats its name, the third
  // has no bytes and the fourth cannot be decoded.
  const QList<bridge::PresetPreview> answer{{"A", png(Qt::red), 4, 2},
                                            {"A", png(Qt::blue), 4, 2},
                                            {"B", std::nullopt, 0, 0},
                                            {"C", QByteArray("not a picture"), 4, 2}};
  // The first argument is the photo the answer was made for, the second the photo now open. If
  // they differ, or none is open, the answer is refused and the pictures stay as they are.
  EXPECT_FALSE(previews.accept("p1", QString("p2"), answer)) << "an answer for an earlier photo";
  EXPECT_FALSE(previews.accept("p1", std::nullopt, answer));
  EXPECT_TRUE(previews.images().isEmpty());

  // Accepted although three of the entries give no picture; the result says whether the answer
  // applied, not whether it was complete.
  EXPECT_TRUE(previews.accept("p2", QString("p2"), answer));
  EXPECT_EQ(previews.images().keys(), QList<QString>{"A"});
  EXPECT_EQ(previews.image("A").pixelColor(0, 0), QColor(Qt::red)) << "the first of two with one name";

  // A late failure must not clear the pictures of the open photo. The same kind of error for the
  // open photo, below, does.
  EXPECT_FALSE(previews.accept("p1", QString("p2"), bridge::EngineError::engine("late")));
  EXPECT_EQ(previews.images().size(), 1);
  EXPECT_TRUE(previews.accept("p2", QString("p2"), bridge::EngineError::engine("boom")));
  EXPECT_TRUE(previews.images().isEmpty()) << "a failed render leaves every tile without a picture";
}

class PresetExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The object is made once if the process has none and is never deleted, so later tests find
    // it. QCoreApplication keeps references to argc and argv, which is why they are static.
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "presets-tests";
      static char *argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
  }
  QString path(const char *name) const { return dir.filePath(name); }
  template <class T>
  static T wait(QFuture<T> future) {
    // Blocks without running an event loop, so the future must not depend on one in this thread to
    // finish.
    future.waitForFinished();
    return future.result();
  }
  // A fresh folder for each test, so its stores start empty.
  QTemporaryDir dir;
};

TEST_F(PresetExchangeTest, ImportCountsWhatIsNewAndExportReimportsAsNothingNew) {
  PresetStore source(path("source"));
  for (const char *name : {"One", "Two", "Three"})
    source.save(name, {{"exposure", 0.5}}, {}, PresetProvenance::User, {});
  const ExportData data = presetExportData(source);
  // The bytes are optional and are dereferenced on the next line, so the test must stop here if
  // there are none.
  ASSERT_TRUE(data.bytes);
  // No value means that the file was written; an outcome comes back only on failure.
  EXPECT_EQ(wait(writePresetFile(path("Vornel Presets.json"), *data.bytes)), std::nullopt);

  PresetStore target(path("target"));
  const PresetFileContents contents = wait(readPresetFile(path("Vornel Presets.json")));
  EXPECT_EQ(importPresetFile(target, contents), (PresetOutcome{"Imported 3 presets", kit::ToastKind::Success}));
  // Importing nothing new still counts as a success, not a failure.
  EXPECT_EQ(importPresetFile(target, contents), (PresetOutcome{"No new presets to import", kit::ToastKind::Success}));
  // The presets come back to the store they started from by way of the target's export, and are
  // recognised as already there.
  EXPECT_EQ(importPresetFile(source, {presetExportData(target).bytes}),
            (PresetOutcome{"No new presets to import", kit::ToastKind::Success}));

  PresetStore single(path("single"));
  single.save("Solo", {}, {}, PresetProvenance::User, {});
  // The target already holds three presets, and only the one it lacks is counted.
  EXPECT_EQ(importPresetFile(target, {presetExportData(single).bytes}).text, "Imported 1 preset");
}

TEST_F(PresetExchangeTest, UnreadableFilesAndFailedWritesSayWhy) {
  PresetStore store(path("store"));
  QFile junk(path("junk.json"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is not json");
  junk.close();
  const PresetOutcome notJson = importPresetFile(store, wait(readPresetFile(path("junk.json"))));
  // Only the start is compared, which leaves the wording of the parse error free.
  EXPECT_TRUE(notJson.text.startsWith(QString::fromUtf8("Couldn’t import presets: "))) << notJson.text.toStdString();
  EXPECT_EQ(notJson.kind, kit::ToastKind::Failure);
  // The read itself does not fail the test: its error travels in the contents, and
  // importPresetFile() turns it into the message.
  const PresetOutcome missing = importPresetFile(store, wait(readPresetFile(path("missing.json"))));
  EXPECT_EQ(missing, (PresetOutcome{QString::fromUtf8("Couldn’t import presets: No such file or directory"),
                                    kit::ToastKind::Failure}));
  // A reader that opened a pipe would wait for a writer for ever; the watch
  // plays that writer and tells.
  const vornel::test::FifoWatch pipe(path("piped.json").toStdString());
  const PresetOutcome piped = importPresetFile(store, wait(readPresetFile(path("piped.json"))));
  EXPECT_EQ(piped,
            (PresetOutcome{QString::fromUtf8("Couldn’t import presets: not a regular file"), kit::ToastKind::Failure}));
  EXPECT_FALSE(pipe.readerWaited());
  // None of the three failed imports may leave a preset behind.
  EXPECT_TRUE(store.assets().isEmpty());

  // A destination that cannot be replaced (here a folder) keeps what it held.
  ASSERT_TRUE(QDir(dir.path()).mkpath("kept.json"));
  QFile inside(path("kept.json/inside"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  inside.write("old contents");
  inside.close();
  const std::optional<PresetOutcome> failed = wait(writePresetFile(path("kept.json"), "new"));
  // Checked before the dereferences below, since a write that succeeded would give no outcome.
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->text.startsWith(QString::fromUtf8("Couldn’t export presets: "))) << failed->text.toStdString();
  EXPECT_EQ(failed->kind, kit::ToastKind::Failure);
  // Read again from disk, so this shows what the failed write left there.
  ASSERT_TRUE(inside.open(QIODevice::ReadOnly));
  EXPECT_EQ(inside.readAll(), "old contents");
}

}  // namespace
}  // namespace vornel::presets
