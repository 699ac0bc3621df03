// The bench's AI prompt zone offscreen: what the focus command and the
// collapsed button make of it.

#include "bridge/mock_engine.h"
#include "develop/views/ai_prompt_zone_view.h"
#include "develop_test_app.h"
#include "presets/preset_agent_session.h"
#include "session/edit_session.h"
#include "shell/core/app_defaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace vornel::develop {
namespace {

class AIPromptZoneViewTest : public ::testing::Test {
 protected:
  AIPromptZoneViewTest() {
    zone = new AIPromptZone(
        agent, session, [] { return std::optional<bridge::RecipeContract>(); }, defaults, &window);
    window.resize(700, 44);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Before the widgets below.
  const bool applicationReady = (test::ensureDevelopApplication(), true);
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  QTemporaryDir dir;
  shell::AppDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
  presets::PresetAgentSession agent{nullptr, nullptr, defaults};
  QWidget window;
  AIPromptZone *zone = nullptr;
};

// The shortcuts window promises Ctrl+K focuses the prompt; a collapsed zone
// opens for it, so the typing that follows lands in the field.
TEST_F(AIPromptZoneViewTest, TheFocusCommandOpensACollapsedZoneWithTheFieldFocused) {
  ASSERT_FALSE(zone->isExpanded());
  zone->requestFocus();
  EXPECT_TRUE(zone->isExpanded());
  EXPECT_TRUE(zone->field()->isVisible());
  EXPECT_TRUE(zone->field()->hasFocus());
  EXPECT_TRUE(zone->fieldFocused());

  // Leaving the field empty closes the zone again, as after the button.
  zone->field()->clearFocus();
  EXPECT_FALSE(zone->isExpanded());
}

TEST_F(AIPromptZoneViewTest, AHiddenZoneIgnoresTheFocusCommand) {
  window.hide();
  zone->requestFocus();
  EXPECT_FALSE(zone->isExpanded());
}

}  // namespace
}  // namespace vornel::develop
