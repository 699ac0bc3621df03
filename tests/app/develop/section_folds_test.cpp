// The inspector's remembered folds over a temporary settings file.

#include "develop/section_folds.h"
#include "qt_event_loop.h"
#include "basics/app_defaults.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace vornel::develop {
namespace {

using shell::AppDefaults;

// Gives each test its own folder and settings file, so stored folds cannot leak from one test to
// the next. The tests write through the folds or straight to the settings and check the other
// side.
class SectionFoldsTest : public ::testing::Test {
 protected:
  SectionFoldsTest() { vornel::test::ensureCoreApplication(); }

  // Reads past SectionFolds, straight from the settings. A false here does not prove that false
  // was stored, which is why the solo test also compares storedKeys.
  bool stored(const QString &title) const {
    return settings.object(shell::AppStorageKeys::sectionExpanded(title)).toBool();
  }
  // Returns titles, not keys, in the order of sectionTitles, so the result compares directly with
  // that list.
  QStringList storedKeys() const {
    QStringList keys;
    for (const QString &title : SectionFolds::sectionTitles()) {
      if (settings.contains(shell::AppStorageKeys::sectionExpanded(title))) keys.append(title);
    }
    return keys;
  }

  // The order of these members matters: each one uses the one before it, and destruction runs the
  // other way, so the spy goes before the folds and the folds before the settings.
  QTemporaryDir dir;
  AppDefaults settings{dir.filePath("settings.json")};
  SectionFolds folds{settings};
  QSignalSpy changes{&folds, &SectionFolds::changed};
};

TEST_F(SectionFoldsTest, AFreshInstallOpensLightAndColorAndEffectsOnlyUnderAFilmStock) {
  for (const bool filmStock : {false, true}) {
    QStringList open;
    for (const QString &title : SectionFolds::sectionTitles()) {
      // The default comes from the caller on each query, which is how Effects can follow the film
      // stock while nothing is stored.
      if (folds.isExpanded(title, SectionFolds::defaultExpanded(title, filmStock))) open.append(title);
    }
    const QStringList expected = filmStock ? QStringList{"Light", "Color", "Effects"} : QStringList{"Light", "Color"};
    EXPECT_EQ(open, expected) << filmStock;
  }
  EXPECT_EQ(SectionFolds::sectionTitles(),
            QStringList({"Scope", "Light", "Color", "Effects", "Detail", "Optics", "Creative LUT", "Date Stamp"}));
  EXPECT_TRUE(storedKeys().isEmpty()) << "a query stores nothing";
}

TEST_F(SectionFoldsTest, TheBindingStoresUnderTheTitleVerbatimAndSurvivesANewObject) {
  // Each write is the opposite of the default passed, so a binding that ignored the store could
  // not pass.
  folds.binding("Light", true).write(false);
  folds.binding("Creative LUT", false).write(true);
  EXPECT_EQ(changes.count(), 2);
  // The key is spelled out instead of built by the helper, to pin the stored name, space in the
  // title included; another spelling would lose folds already saved.
  EXPECT_EQ(settings.object("vornel.section.expanded.Creative LUT"), QVariant(true));
  EXPECT_EQ(settings.object("vornel.section.expanded.Light"), QVariant(false));

  // A second object over the same settings has to find the value there, since it shares no state
  // with the first.
  const SectionFolds relaunched{settings};
  EXPECT_FALSE(relaunched.isExpanded("Light", true));
  EXPECT_TRUE(folds.binding("Creative LUT", false)());
}

TEST_F(SectionFoldsTest, SoloStoresEveryListedTitleWithOneNotification) {
  // A listed title opens alone, no title opens all, and a title outside the list, such as
  // "Histogram", closes all.
  const struct {
    std::optional<QString> only;
    QStringList open;
  } cases[] = {
      {"Detail", {"Detail"}},
      {std::nullopt, SectionFolds::sectionTitles()},
      {"Histogram", {}},
  };
  for (const auto &[only, open] : cases) {
    // The spy keeps counting across cases, so it is emptied before each one.
    changes.clear();
    folds.solo(SectionFolds::sectionTitles(), only);
    EXPECT_EQ(changes.count(), 1) << only.value_or("all").toStdString();
    // Closed sections must be stored too, not merely absent, or their defaults could open them
    // again.
    EXPECT_EQ(storedKeys(), SectionFolds::sectionTitles());
    for (const QString &title : SectionFolds::sectionTitles()) {
      EXPECT_EQ(stored(title), open.contains(title)) << title.toStdString();
    }
  }
}

TEST_F(SectionFoldsTest, FollowsOutsideWritesOfFoldKeysOnly) {
  settings.setSectionExpanded("Color", false);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_FALSE(folds.isExpanded("Color", true));
  // Removing the key counts as a change as well, and the caller's default applies again.
  settings.remove(shell::AppStorageKeys::sectionExpanded("Color"));
  EXPECT_EQ(changes.count(), 2);
  EXPECT_TRUE(folds.isExpanded("Color", true));

  settings.setValue(shell::AppStorageKeys::canvasSurround, "black");
  EXPECT_EQ(changes.count(), 2) << "an unrelated key";
}

TEST_F(SectionFoldsTest, AValueOfAnotherTypeReadsAsTheDefaultUntilTheNextWrite) {
  // Qt would convert the string "yes" to true, so the false expected next shows that the type is
  // checked and not converted.
  settings.setValue(shell::AppStorageKeys::sectionExpanded("Detail"), "yes");
  EXPECT_FALSE(folds.isExpanded("Detail", false));
  EXPECT_TRUE(folds.isExpanded("Detail", true));
  folds.binding("Detail", false).write(true);
  EXPECT_TRUE(folds.isExpanded("Detail", false));
}

TEST_F(SectionFoldsTest, OutlivedSettingsAnswerTheDefault) {
  auto shortLived = std::make_unique<AppDefaults>(dir.filePath("other.json"));
  SectionFolds orphan{*shortLived};
  // The binding is made while the settings still exist and used after they are gone. The write of
  // false must then be dropped without a crash, and reading gives the default, true.
  const kit::Binding<bool> light = orphan.binding("Light", true);
  shortLived.reset();
  light.write(false);
  EXPECT_TRUE(light());
}

}  // namespace
}  // namespace vornel::develop
