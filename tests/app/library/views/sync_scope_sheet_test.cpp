/*
 * Checks the sheet on which the user picks the edit families to copy or sync: its texts, its
 * toggles, when it can be confirmed and how it closes. A helper builds and shows each sheet with
 * two callbacks that write into an Answers value. The tests then act through clicks and keys, and
 * read the sheet's scope or the recorded answers.
 */
#include "library/views/sync_scope_sheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The application object comes from the folder's global test environment.

namespace vornel::library {
namespace {

// These groups supply the first three toggles, in this order. The other six do not depend on the
// contract.
bridge::RecipeContract contract() {
  bridge::RecipeContract c;
  c.parameterGroups = {"Light", "Color", "Local"};
  return c;
}

struct Answers {
  int cancels = 0;
  QList<SyncScope> confirmed;
};

// The callbacks hold answers by reference, so a test declares its Answers before the sheet and the
// sheet is destroyed first.
std::unique_ptr<SyncScopeSheet> sheet(SyncScopeAction action, const SyncScope &scope, qsizetype count, Answers &answers,
                                      std::optional<bridge::RecipeContract> c = contract()) {
  auto made = std::make_unique<SyncScopeSheet>(
      SyncScopeSheetState(action, scope), c, count, [&answers] { ++answers.cancels; },
      [&answers](const SyncScope &chosen) { answers.confirmed.append(chosen); });
  made->show();
  return made;
}

QStringList toggleTexts(const SyncScopeSheet &s) {
  QStringList texts;
  for (const QCheckBox *toggle : s.toggles()) texts.append(toggle->text());
  return texts;
}

TEST(SyncScopeSheetTest, TitlesCaptionsAndTogglesInOrder) {
  Answers answers;
  const auto copy = sheet(SyncScopeAction::copy, SyncScope::defaultValue(), 0, answers);
  EXPECT_EQ(copy->titleLabel()->text(), "Copy Settings");
  EXPECT_EQ(copy->captionLabel()->text(), "Choose which edit families to copy.");
  EXPECT_EQ(copy->confirmButton()->text(), "Copy");
  EXPECT_EQ(toggleTexts(*copy), (QStringList{"Light", "Color", "Local", "White Balance", "Tone Curves", "Masks",
                                             "Creative LUT", "Date Stamp", "Lens Correction"}));
  EXPECT_EQ(copy->width(), 360);
  EXPECT_TRUE(copy->toggle("Light")->isChecked());
  EXPECT_FALSE(copy->toggle("Local")->isChecked());
  EXPECT_FALSE(copy->toggle("Masks")->isChecked());

  // The first pair spells out its type because the loop deduces the element type from it; the bare
  // braces of the second cannot supply one.
  for (const auto &[count, text] : {std::pair<qsizetype, QString>{1, "Apply selected edit families to 1 photo."},
                                    {3, "Apply selected edit families to 3 photos."}}) {
    const auto sync = sheet(SyncScopeAction::sync, SyncScope::defaultValue(), count, answers);
    EXPECT_EQ(sync->titleLabel()->text(), "Sync Settings");
    EXPECT_EQ(sync->captionLabel()->text(), text);
    EXPECT_EQ(sync->confirmButton()->text(), "Sync");
  }
}

TEST(SyncScopeSheetTest, TheConfirmButtonWaitsForAChoiceAndAnswersOnce) {
  Answers answers;
  const auto s = sheet(SyncScopeAction::sync, SyncScope(), 2, answers);
  EXPECT_FALSE(s->confirmButton()->isEnabled());
  // Return goes to the sheet, not to the button, so this checks that the key too is refused while
  // the scope is empty.
  QTest::keyClick(s.get(), Qt::Key_Return);
  EXPECT_TRUE(answers.confirmed.isEmpty());
  QTest::mouseClick(s->toggle("Tone Curves"), Qt::LeftButton);
  EXPECT_TRUE(s->confirmButton()->isEnabled());
  QTest::keyClick(s.get(), Qt::Key_Return);
  ASSERT_EQ(answers.confirmed.size(), 1);
  SyncScope curves;
  curves.curves = true;
  EXPECT_EQ(answers.confirmed[0], curves);
  EXPECT_EQ(answers.cancels, 0);
}

TEST(SyncScopeSheetTest, AllAndPresetOnlyReplaceTheScope) {
  Answers answers;
  SyncScope odd;
  // The contract has no such group. If All added to the scope instead of replacing it, this name
  // would survive and the comparison below would fail.
  odd.groups = {"Elsewhere"};
  const auto s = sheet(SyncScopeAction::copy, odd, 0, answers);
  QTest::mouseClick(s->allButton(), Qt::LeftButton);
  EXPECT_EQ(s->scope(), SyncScope::all({"Light", "Color", "Local"}));
  QTest::mouseClick(s->presetOnlyButton(), Qt::LeftButton);
  EXPECT_EQ(s->scope(), SyncScope::defaultValue());

  const auto bare = sheet(SyncScopeAction::copy, SyncScope(), 0, answers, std::nullopt);
  QTest::mouseClick(bare->allButton(), Qt::LeftButton);
  // Without a contract there are no group names to take, so All turns on the fixed families alone.
  // The toggles drop from nine to six.
  EXPECT_TRUE(bare->scope().groups.isEmpty());
  EXPECT_TRUE(bare->scope().whiteBalance && bare->scope().lensCorrection && bare->scope().masks);
  EXPECT_EQ(toggleTexts(*bare).size(), 6) << "no contract, no group toggles";
}

TEST(SyncScopeSheetTest, EscapeCancelsAndSavesNothing) {
  Answers answers;
  const auto s = sheet(SyncScopeAction::copy, SyncScope::defaultValue(), 0, answers);
  // A changed toggle gives Escape a choice to discard; confirmed must stay empty all the same.
  QTest::mouseClick(s->toggle("Masks"), Qt::LeftButton);
  QTest::keyClick(s.get(), Qt::Key_Escape);
  EXPECT_EQ(answers.cancels, 1);
  EXPECT_TRUE(answers.confirmed.isEmpty());
  EXPECT_FALSE(s->isVisible());
}

}  // namespace
}  // namespace vornel::library
