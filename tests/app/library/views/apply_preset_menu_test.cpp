/*
 * Fills one menu several times and checks its order, its heading and which preset a triggered
 * entry hands to the callback. Each fill has to replace the entries of the one before.
 */
#include "library/views/apply_preset_menu.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

bridge::PresetInfo builtIn(const QString &name) {
  bridge::PresetInfo preset;
  preset.name = name;
  return preset;
}

// Brackets mark separators, so a section heading cannot pass for a preset of the same name.
QStringList titles(const QMenu &menu) {
  QStringList texts;
  for (const QAction *action : menu.actions())
    texts.append(action->isSeparator() ? "[" + action->text() + "]" : action->text());
  return texts;
}

TEST(ApplyPresetMenu, UserPresetsComeFirstUnderTheirSectionThenBuiltInsByCodePoint) {
  QMenu menu;
  QStringList applied;
  const auto apply = [&](const bridge::PresetInfo &preset) { applied.append(preset.name); };
  // By code point M (77) comes before Z (90) and a (97); ignoring case would put alpha first.
  const QList<bridge::PresetInfo> builtIns{builtIn("alpha"), builtIn("Zeta"), builtIn("Mono")};

  fillApplyPresetMenu(menu, {}, builtIns, apply);
  EXPECT_EQ(titles(menu), (QStringList{"Mono", "Zeta", "alpha"}));

  presets::PresetAsset mine;
  mine.name = "Warm Fade";
  mine.global = {{"exposure", 0.3}};
  fillApplyPresetMenu(menu, {mine}, builtIns, apply);
  EXPECT_EQ(titles(menu), (QStringList{"[My Presets]", "Warm Fade", "Mono", "Zeta", "alpha"}));

  // Index 0 is the heading, so the first preset is at 1.
  menu.actions()[1]->trigger();
  menu.actions().last()->trigger();
  EXPECT_EQ(applied, (QStringList{"Warm Fade", "alpha"}));

  fillApplyPresetMenu(menu, {}, {}, apply);
  EXPECT_TRUE(menu.actions().isEmpty());
}

TEST(ApplyPresetMenu, AnAmpersandInANameIsShownNotTakenAsAMnemonic) {
  QMenu menu;
  fillApplyPresetMenu(menu, {}, {builtIn("B&W Film")}, [](const bridge::PresetInfo &) {});
  ASSERT_EQ(menu.actions().size(), 1);
  // iconText drops mnemonic markers: "B&&W Film" reads back as "B&W Film", a bare ampersand as "BW
  // Film".
  EXPECT_EQ(menu.actions().first()->iconText(), "B&W Film");
}

}  // namespace
}  // namespace vornel::library
