/*
 * Checks how a SyncScope is stored in the app's settings and read back, and when it counts as
 * empty. Every test has its own settings file in a temporary folder. Loading gives the stored
 * scope or, when the stored form doesn't fit, the complete default value, never a mix of the two;
 * only a missing lens correction is filled in.
 */
#include "library/store/sync_scope.h"

#include "qt_event_loop.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

// dir is declared before defaults, so the settings object is gone before its folder is removed.
// settingsPath() lets a test open the same file a second time.
class SyncScopeTest : public ::testing::Test {
 protected:
  SyncScopeTest() {
    vornel::test::ensureCoreApplication();
    defaults = std::make_unique<shell::AppDefaults>(settingsPath());
  }
  QString settingsPath() const { return dir.filePath(QStringLiteral("settings.json")); }

  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
};

TEST_F(SyncScopeTest, NothingStoredGivesTheEightDefaultGroupsAndTheDefaultSwitches) {
  const SyncScope scope = SyncScope::load(*defaults);
  EXPECT_EQ(scope, SyncScope::defaultValue());
  // Comparing with defaultValue() alone would pass whatever that value held, so its groups and
  // switches are pinned here as well.
  EXPECT_EQ(scope.groups.size(), 8);
  for (const QString &group : SyncScope::defaultGroups()) EXPECT_TRUE(scope.containsGroup(group));
  EXPECT_TRUE(scope.whiteBalance);
  EXPECT_TRUE(scope.curves);
  EXPECT_TRUE(scope.creativeLut);
  EXPECT_TRUE(scope.lensCorrection);
  EXPECT_FALSE(scope.masks);
  EXPECT_FALSE(scope.dateStamp);
}

TEST_F(SyncScopeTest, StoredFormsDecodeOrFallBackAsAWhole) {
  // Leaves out lensCorrection and the outer braces, so that each case can splice in its own.
  const QByteArray switches = R"("whiteBalance":false,"curves":true,"masks":true,"creativeLut":false,"dateStamp":true)";
  // The values go by position, so their order has to follow the members of SyncScope.
  const SyncScope lensOn{{"Light"}, false, true, true, false, true, true};
  SyncScope lensOff = lensOn;
  lensOff.lensCorrection = false;
  struct Case {
    const char *name;
    QVariant stored;
    SyncScope expected;
  };
  // A missing lensCorrection reads as on and the rest is kept. Any other flaw drops everything:
  // without masks, even the readable "Light" and the white balance turned off give way to the
  // defaults.
  const Case cases[] = {
      {"lens correction missing", QByteArray(R"({"groups":["Light"],)" + switches + "}"), lensOn},
      {"lens correction off", QByteArray(R"({"groups":["Light"],)" + switches + R"(,"lensCorrection":false})"),
       lensOff},
      {"masks missing",
       QByteArray(R"({"groups":["Light"],"whiteBalance":false,"curves":true,"creativeLut":false,"dateStamp":true})"),
       SyncScope::defaultValue()},
      {"groups missing", QByteArray("{" + switches + "}"), SyncScope::defaultValue()},
      {"a switch as text",
       QByteArray(R"({"groups":[],"whiteBalance":"yes","curves":true,"masks":true,)"
                  R"("creativeLut":false,"dateStamp":true})"),
       SyncScope::defaultValue()},
      {"not JSON", QByteArray("{groups"), SyncScope::defaultValue()},
      {"not data", QStringLiteral(R"({"groups":[]})"), SyncScope::defaultValue()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    defaults->setValue(shell::AppStorageKeys::syncScope, c.stored);
    EXPECT_EQ(SyncScope::load(*defaults), c.expected);
  }
}

TEST_F(SyncScopeTest, ASavedScopeIsCompactJsonThatALaterRunReadsBack) {
  SyncScope scope = SyncScope::all({"Light", "Detail"});
  scope.setGroup("Light", false);
  scope.dateStamp = false;
  scope.save(*defaults);
  const QByteArray stored = defaults->data(shell::AppStorageKeys::syncScope);
  // Neither group name has a space, so one found here could only come from the JSON's formatting.
  EXPECT_FALSE(stored.contains(' '));
  EXPECT_FALSE(stored.contains('\n'));
  // Ends the first settings object, so the second can get the scope only from the file.
  defaults.reset();
  const shell::AppDefaults later(settingsPath());
  EXPECT_EQ(SyncScope::load(later), scope);
}

TEST_F(SyncScopeTest, EmptinessCountsGroupsAndEverySwitch) {
  SyncScope scope;
  EXPECT_TRUE(scope.isEmpty());
  scope.lensCorrection = true;
  EXPECT_FALSE(scope.isEmpty());
  scope.lensCorrection = false;
  // A group counts by being in the set, whether or not its name is known.
  scope.setGroup("Unknown", true);
  EXPECT_FALSE(scope.isEmpty());
  EXPECT_TRUE(SyncScope::all({}).groups.isEmpty());
  EXPECT_FALSE(SyncScope::all({}).isEmpty());
}

}  // namespace
}  // namespace vornel::library
