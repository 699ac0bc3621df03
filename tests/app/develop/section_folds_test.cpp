#include "develop/section_folds.h"
#include "qt_event_loop.h"
#include "shell/core/app_defaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vornel::develop {
namespace {

class SectionFoldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureCoreApplication();
    ASSERT_TRUE(dir_.isValid());
    shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(dir_.filePath("settings.json")));
  }

  static shell::AppDefaults &store() { return shell::AppDefaults::store(); }

  QTemporaryDir dir_;
};

TEST_F(SectionFoldsTest, FreshStateOpensLightAndColourAndEffectsOnlyUnderAFilmStock) {
  SectionFolds folds;
  QStringList open;
  for (const QString &title : SectionFolds::titles()) {
    if (folds.isExpanded(title, SectionFolds::defaultExpanded(title, false))) open.append(title);
  }
  EXPECT_EQ(open, QStringList({"Light", "Color"}));
  EXPECT_TRUE(SectionFolds::defaultExpanded("Effects", true));
  EXPECT_EQ(shell::AppStorageKeys::sectionExpanded("Creative LUT"), "vornel.section.expanded.Creative LUT");
}

TEST_F(SectionFoldsTest, SoloWritesEveryTitleAndSignalsOnce) {
  SectionFolds folds;
  QSignalSpy changes(&folds, &SectionFolds::changed);
  folds.solo(SectionFolds::titles(), QString("Detail"));
  EXPECT_EQ(changes.count(), 1);
  for (const QString &title : SectionFolds::titles()) {
    EXPECT_EQ(store().truth(shell::AppStorageKeys::sectionExpanded(title)), title == "Detail") << title.toStdString();
  }
  folds.solo(SectionFolds::titles(), std::nullopt);
  for (const QString &title : SectionFolds::titles()) EXPECT_TRUE(folds.isExpanded(title, false));
  folds.solo(SectionFolds::titles(), QString("Not A Section"));
  for (const QString &title : SectionFolds::titles()) EXPECT_FALSE(folds.isExpanded(title, true));
}

TEST_F(SectionFoldsTest, OutsideWritesOfSectionKeysSignalAndOthersDoNot) {
  SectionFolds folds;
  QSignalSpy changes(&folds, &SectionFolds::changed);
  store().setSectionExpanded("Color", false);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_FALSE(folds.isExpanded("Color", true));
  store().setValue(shell::AppStorageKeys::launchCount, 3);
  EXPECT_EQ(changes.count(), 1);

  kit::Binding<bool> light = folds.binding("Light", true);
  light.write(false);
  EXPECT_EQ(changes.count(), 2);
  EXPECT_FALSE(light());
}

TEST_F(SectionFoldsTest, AValueOfAnotherTypeReadsAsTheDefault) {
  SectionFolds folds;
  store().setValue(shell::AppStorageKeys::sectionExpanded("Light"), QStringLiteral("yes"));
  EXPECT_TRUE(folds.isExpanded("Light", true));
  EXPECT_FALSE(folds.isExpanded("Light", false));
}

}  // namespace
}  // namespace vornel::develop
