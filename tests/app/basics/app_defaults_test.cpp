/*
 * Tests the settings store through its typed reads, its change signals and the JSON file behind
 * it. A value set on a store is readable there at once, and sync brings it to disk, so the tests
 * call sync before they look at the file or open a second store on it. Reads of an absent or
 * mistyped value fall back on a table of keys, which the last test checks by itself. The failure
 * tests break the file or limit its size and check that nothing already saved is lost.
 */
#include <gtest/gtest.h>

#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"
#include "support/file_size_limit.h"

#include <QFile>
#include <QPoint>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cmath>
#include <limits>

namespace vornel::shell {
namespace {

class AppDefaultsTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QStringLiteral("settings.json")); }
  // A second store over the same file sees only what reached the disk.
  std::unique_ptr<AppDefaults> reopen() {
    // The first store stays open beside the second, so its changes have to be flushed before the
    // new one reads the file.
    defaults_->sync();
    return std::make_unique<AppDefaults>(path());
  }

  QTemporaryDir dir_;
  // Built after dir_, which path() needs; swapping the two members would use the directory before
  // it exists.
  std::unique_ptr<AppDefaults> defaults_ = std::make_unique<AppDefaults>(path());
};

TEST_F(AppDefaultsTest, EmptyStoreReadsTheTableDefaults) {
  using namespace AppStorageKeys;
  // No fallback is passed in these reads, so the answers come from the key table. Where there is
  // no default, date gives nullopt and value an invalid variant.
  EXPECT_EQ(defaults_->number(defaultExportQuality), 92.0);
  EXPECT_EQ(defaults_->number(defaultThumbnailSize), 160.0);
  EXPECT_EQ(defaults_->number(inspectorWidth), 208.0);
  EXPECT_EQ(defaults_->text(inspectorPresentation), QStringLiteral("docked"));
  EXPECT_FALSE(defaults_->truth(filmstripShown));
  EXPECT_EQ(defaults_->text(proofMode), QStringLiteral("off"));
  EXPECT_EQ(defaults_->text(canvasSurround), QStringLiteral("dim"));
  EXPECT_EQ(defaults_->text(presetBrowseLayout), QStringLiteral("grid"));
  EXPECT_EQ(defaults_->integer(aiRemaining), -1);
  EXPECT_EQ(defaults_->integer(aiLimit), 0);
  EXPECT_TRUE(defaults_->truth(showEXIFChips));
  EXPECT_EQ(defaults_->text(defaultExportFormat), QStringLiteral("jpeg"));
  EXPECT_FALSE(defaults_->date(aiLastServerConfirm).has_value());
  EXPECT_TRUE(defaults_->list(libraryBookmarks).isEmpty());
  EXPECT_FALSE(defaults_->truth(reduceMotion));
  EXPECT_FALSE(defaults_->value(exportSuffix).isValid());
}

// Typed reads answer the fallback for a value of another type; number reads
// take any number.
TEST_F(AppDefaultsTest, TypedReadsOfAnotherTypeGiveTheDefault) {
  const QString key = AppStorageKeys::defaultThumbnailSize;
  defaults_->setValue(key, QStringLiteral("large"));
  // A fallback given by the caller goes before the table's: 7.5 here, and 160 on the next line,
  // where none is given.
  EXPECT_EQ(defaults_->number(key, 7.5), 7.5);
  EXPECT_EQ(defaults_->number(key), 160.0);
  defaults_->setValue(key, 200);
  EXPECT_EQ(defaults_->number(key, 7.5), 200.0);
  // A truth value is not taken as a number, although QVariant itself could turn true into 1.
  defaults_->setValue(key, true);
  EXPECT_EQ(defaults_->number(key, 7.5), 7.5);

  // The other way round holds as well: the number 1 is not a truth value, so the default, false,
  // is read.
  defaults_->setValue(AppStorageKeys::filmstripShown, 1);
  EXPECT_FALSE(defaults_->truth(AppStorageKeys::filmstripShown));
  // A whole number held as a double still counts as an integer.
  defaults_->setValue(AppStorageKeys::aiRemaining, 12.0);
  EXPECT_EQ(defaults_->integer(AppStorageKeys::aiRemaining), 12);
  defaults_->setValue(AppStorageKeys::canvasSurround, 3);
  EXPECT_EQ(defaults_->text(AppStorageKeys::canvasSurround), QStringLiteral("dim"));
}

TEST_F(AppDefaultsTest, ValuesReadBackWithTheirTypesFromTheFile) {
  const QDateTime when = QDateTime::fromString(QStringLiteral("2026-03-01T12:34:56.789Z"), Qt::ISODateWithMs);
  // The length is given because the zero byte would otherwise end the text: 9 characters, the zero
  // and 0xff make 11. Such bytes are not valid UTF-8, so they cannot be stored as a plain JSON
  // string.
  const QByteArray bookmarkA("/photos/a\0\xff", 11);
  const QVariantMap rejected{{QStringLiteral("psd"), 2}, {QStringLiteral("mov"), 1}};
  // A dictionary that looks like a tagged value stays a dictionary.
  const QVariantMap lookalike{{QStringLiteral("$data"), QStringLiteral("not base64")}};
  struct Case {
    const char *key;
    QVariant value;
  } cases[] = {
      {"vornel.t.text", QString::fromUtf8("Picks \xe2\x98\x85")},
      {"vornel.t.truth", false},
      {"vornel.t.integer", 42},
      {"vornel.t.double", 0.25},
      {"vornel.t.data", QByteArray("{\"presets\":[]}")},
      {"vornel.t.dictionary", rejected},
      {"vornel.t.lookalike", lookalike},
      {"vornel.t.dataList", QVariantList{bookmarkA, QByteArray("/b")}},
      {"vornel.t.date", when},
  };
  for (const Case &c : cases) ASSERT_TRUE(defaults_->setValue(QString::fromLatin1(c.key), c.value)) << c.key;
  const auto reopened = reopen();
  for (const Case &c : cases) {
    const QVariant read = reopened->object(QString::fromLatin1(c.key));
    EXPECT_EQ(read, c.value) << c.key;
    // Integers are compared by value alone, as JSON does not record which integer type a number
    // had. For the other values the type must come back too.
    if (c.value.metaType().id() != QMetaType::Int) {
      EXPECT_EQ(read.metaType(), c.value.metaType()) << c.key;
    }
  }
  EXPECT_EQ(reopened->integer(QStringLiteral("vornel.t.integer"), 0), 42);
  EXPECT_EQ(reopened->dictionary(QStringLiteral("vornel.t.dictionary")).value(QStringLiteral("psd")).toInt(), 2);
  EXPECT_EQ(reopened->list(QStringLiteral("vornel.t.dataList")).first().toByteArray(), bookmarkA);
  EXPECT_EQ(reopened->date(QStringLiteral("vornel.t.date")), when);
}

TEST_F(AppDefaultsTest, ValuesWithoutAJsonFormAreRefused) {
  QSignalSpy changes(defaults_.get(), &AppDefaults::changed);
  const double inf = std::numeric_limits<double>::infinity();
  // The check reaches into containers: a single infinity refuses the whole list. QPoint stands for
  // the types that have no JSON form at all.
  for (const QVariant &value :
       {QVariant(std::nan("")), QVariant(inf), QVariant(QVariantList{1, -inf}), QVariant(QPoint(1, 2))}) {
    EXPECT_FALSE(defaults_->setValue(AppStorageKeys::inspectorWidth, value)) << value.typeName();
  }
  // A refused value leaves no trace: no signal is sent and the key stays absent.
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(defaults_->contains(AppStorageKeys::inspectorWidth));
}

TEST_F(AppDefaultsTest, EveryWriteAndRemovalSignalsItsKeyOnce) {
  QSignalSpy changes(defaults_.get(), &AppDefaults::changed);
  defaults_->setValue(AppStorageKeys::launchCount, 1);
  defaults_->setValue(AppStorageKeys::launchCount, 1);
  defaults_->setSectionExpanded(QStringLiteral("Tone"), true);
  defaults_->remove(AppStorageKeys::launchCount);
  // Writing the same value again still signals, so the count is two writes, one section and one
  // removal.
  ASSERT_EQ(changes.count(), 4);
  EXPECT_EQ(changes[0][0].toString(), AppStorageKeys::launchCount);
  EXPECT_EQ(changes[1][0].toString(), AppStorageKeys::launchCount);
  EXPECT_EQ(changes[2][0].toString(), QStringLiteral("vornel.section.expanded.Tone"));
  EXPECT_EQ(changes[3][0].toString(), AppStorageKeys::launchCount);
  // With the key removed, the read is back at the default.
  EXPECT_EQ(defaults_->integer(AppStorageKeys::launchCount), 0);
  // The fallback passed is false, so true can only come from the stored value.
  EXPECT_TRUE(defaults_->sectionExpanded(QStringLiteral("Tone"), false));
  EXPECT_FALSE(defaults_->sectionExpanded(QStringLiteral("Detail"), false));
}

// An unreadable file is kept aside rather than silently overwritten.
TEST_F(AppDefaultsTest, UnreadableFileIsKeptAside) {
  // The fixture's own store is closed first, so that it has no part in what happens to the damaged
  // file.
  defaults_.reset();
  {
    // The inner scope closes the file, which puts the text on disk before the store opens it.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The object is never closed, so the text is not valid JSON and the 3 in it cannot be read.
    file.write("{\"vornel.launchCount\": 3,");
  }
  AppDefaults defaults(path());
  EXPECT_EQ(defaults.integer(AppStorageKeys::launchCount), 0);
  EXPECT_TRUE(QFile::exists(path() + QStringLiteral(".unreadable")));
  // The store stays usable after setting the old file aside, and its next save makes a new one.
  defaults.setValue(AppStorageKeys::launchCount, 1);
  defaults.sync();
  EXPECT_EQ(AppDefaults(path()).integer(AppStorageKeys::launchCount), 1);
}

// A full disk cuts the write short: the file on disk stays the last whole one,
// and the change is written once there is room again.
TEST_F(AppDefaultsTest, AWriteCutShortLeavesTheFileAsItWas) {
  defaults_->setValue(AppStorageKeys::launchCount, 3);
  defaults_->sync();
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  // 8,000 characters cannot fit under the limit of 4,096 bytes set below, so this save has to fail
  // partway.
  defaults_->setValue(AppStorageKeys::exportSuffix, QString(8'000, QLatin1Char('x')));
  {
    const vornel::test::FileSizeLimit full(4'096);
    defaults_->sync();
  }
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  file.close();
  EXPECT_EQ(AppDefaults(path()).integer(AppStorageKeys::launchCount), 3);

  // The suffix is not set again: it must have stayed pending in the store, to go out with this
  // later change.
  defaults_->setValue(AppStorageKeys::launchCount, 4);
  EXPECT_EQ(reopen()->text(AppStorageKeys::exportSuffix), QString(8'000, QLatin1Char('x')));
}

// The settings file is the user's as much as a photo is: a save keeps what
// the desktop or its owner put on it.
TEST_F(AppDefaultsTest, ASaveKeepsTheFilesAttributesAndPermissions) {
  // Saved once first, so that there is a file to carry the attribute and the permissions.
  defaults_->setValue(AppStorageKeys::launchCount, 3);
  defaults_->sync();
  const QByteArray name = QFile::encodeName(path());
  // Some file systems take no user attributes, and the test has nothing to check there.
  if (::setxattr(name.constData(), "user.xdg.comment", "mine", 4, 0) != 0) GTEST_SKIP() << "no user attributes here";
  ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));

  // This second save is the one under test: putting a new file in place without copying both would
  // lose them.
  defaults_->setValue(AppStorageKeys::launchCount, 4);
  defaults_->sync();

  // The attribute is stored as 4 bytes without a terminator; the zeroed buffer ends the string for
  // the comparison.
  char comment[8] = {};
  EXPECT_EQ(::getxattr(name.constData(), "user.xdg.comment", comment, sizeof comment), 4);
  EXPECT_STREQ(comment, "mine");
  struct stat status {};
  ASSERT_EQ(::stat(name.constData(), &status), 0);
  // The mask drops the file type bits and leaves the permission bits, which must still be read and
  // write for the owner alone.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(AppDefaults(path()).integer(AppStorageKeys::launchCount), 4);
}

TEST(AppStorageKeys, SectionKeysAndTheTable) {
  EXPECT_EQ(AppStorageKeys::sectionExpanded(QStringLiteral("Tone")), QStringLiteral("vornel.section.expanded.Tone"));
  EXPECT_EQ(AppStorageKeys::sectionExpanded(QString()), QStringLiteral("vornel.section.expanded."));
  QSet<QString> seen;
  // Each key must carry the common prefix and be listed once, since a second row could give the
  // same key another type or default.
  for (const StorageKey &row : storageKeyTable()) {
    EXPECT_TRUE(row.key.startsWith(QStringLiteral("vornel."))) << row.key.toStdString();
    EXPECT_FALSE(seen.contains(row.key)) << "listed twice: " << row.key.toStdString();
    seen.insert(row.key);
  }
  // Section and window keys end in a name chosen elsewhere, and the lookup must still find their
  // type. An unknown key gives nullopt even with the right prefix.
  EXPECT_EQ(findStorageKey(QStringLiteral("vornel.section.expanded.Detail"))->type, StorageType::Truth);
  for (const char *frame : {"vornel.window.frame.main", "vornel.window.frame.second-display"})
    EXPECT_EQ(findStorageKey(QString::fromLatin1(frame))->type, StorageType::Data) << frame;
  EXPECT_FALSE(findStorageKey(QStringLiteral("vornel.nothing")).has_value());
}

}  // namespace
}  // namespace vornel::shell
