// The bench's AI prompt zone offscreen: what the focus command and the
// collapsed button make of it.

#include "agent_fixture.h"
#include "bridge/mock_engine.h"
#include "develop/views/ai_prompt_zone_view.h"
#include "kit/views/bordered_button.h"
#include "develop_test_app.h"
#include "presets/preset_agent_session.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"

#include <gtest/gtest.h>

#include <QAction>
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

// Escape leaves the field: the next shortcut key reaches its command, not
// the prompt, and the keys go where the workspace wants them.
TEST_F(AIPromptZoneViewTest, EscapeLeavesTheFieldAndGivesTheKeysBack) {
  auto *workspace = new QWidget(&window);
  workspace->setFocusPolicy(Qt::StrongFocus);
  workspace->show();
  QObject::connect(zone, &AIPromptZone::fieldLeft, workspace, [workspace] { workspace->setFocus(); });
  int commands = 0;
  auto *command = new QAction(&window);
  command->setShortcut(Qt::Key_G);
  QObject::connect(command, &QAction::triggered, [&] { ++commands; });
  window.addAction(command);
  auto *escapeCommand = new QAction(&window);
  escapeCommand->setShortcut(Qt::Key_Escape);
  window.addAction(escapeCommand);

  zone->requestFocus();
  QTest::keyClicks(zone->field(), "brighter");
  QTest::keyClick(zone->field(), Qt::Key_Escape);
  EXPECT_FALSE(zone->field()->hasFocus());
  EXPECT_FALSE(zone->fieldFocused());
  EXPECT_TRUE(workspace->hasFocus());
  EXPECT_TRUE(zone->isExpanded()) << "the prompt is kept";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_G);
  EXPECT_EQ(commands, 1);
  EXPECT_EQ(zone->field()->text(), "brighter");
}

// While this computer's service has no AI server, the zone invites no
// prompt and shows no allowance; the field still sends, for a server named
// since, and the invitation returns once AI is known to answer.
TEST_F(AIPromptZoneViewTest, SaysWhenAiIsNotSetUpAndInvitesAPromptOnceItIs) {
  const auto quickStart = [this] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return zone->findChild<QWidget *>(QStringLiteral("develop.aiQuickStart")) != nullptr;
  };
  auto *meter = zone->findChild<QWidget *>(QStringLiteral("develop.aiQuota"));
  ASSERT_NE(meter, nullptr);
  defaults.setValue(shell::AppStorageKeys::aiRemaining, 3);
  defaults.setValue(shell::AppStorageKeys::aiNotSetUp, true);
  zone->requestFocus();
  EXPECT_EQ(zone->field()->placeholderText(), "AI isn't set up on this computer");
  EXPECT_GT(zone->field()->width(), zone->field()->fontMetrics().horizontalAdvance(zone->field()->placeholderText()));
  EXPECT_FALSE(quickStart());
  EXPECT_FALSE(meter->isVisibleTo(&window));
  QTest::keyClicks(zone->field(), "warmer");
  EXPECT_TRUE(zone->findChild<QWidget *>(QStringLiteral("develop.aiSend"))->isEnabled());
  zone->field()->clear();

  defaults.remove(shell::AppStorageKeys::aiNotSetUp);
  EXPECT_EQ(zone->field()->placeholderText(), "Describe an edit…");
  EXPECT_TRUE(quickStart());
  EXPECT_TRUE(meter->isVisibleTo(&window));
}

// Made before the agent fixture's session, which would otherwise make a
// core application without widgets.
struct DevelopApplicationFirst {
  DevelopApplicationFirst() { test::ensureDevelopApplication(); }
};

class AIPromptZoneChipsTest : public DevelopApplicationFirst, public presets::test::AgentFixture {
 protected:
  AIPromptZoneChipsTest() {
    contract.parameters = {bridge::ParamSpec{.name = "shadowHue", .label = "Shadow Hue", .group = "Grading"}};
    makeAgent();
    zone = new AIPromptZone(
        *agent, session, [this] { return std::optional(contract); }, settings, &window);
  }

  bridge::RecipeContract contract;
  QWidget window;
  AIPromptZone *zone = nullptr;
};

// The refinement chips after a run, at the widths the bench gives the zone:
// a chip shows whole, its text uncut, or not at all, from the leading one.
TEST_F(AIPromptZoneChipsTest, RefinementChipsShowWholeOrNotAtAll) {
  presets::test::ScriptedAIEngine::readEdit =
      R"({"ok":{"recipe":{"shadowHue":40,"contrast":0.1},"reset":false,"explanation":"x"}})";
  agent->generate(QStringLiteral("warm shadows"), session);
  ASSERT_TRUE(settle());
  window.show();
  const QStringList order{"develop.aiRefine.subtler", "develop.aiRefine.less", "develop.aiRefine.warmer",
                          "develop.aiRefine.punchier"};
  for (const int width : {900, 560, 480, 420}) {
    window.resize(width, 44);
    zone->setGeometry(window.rect());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    bool shown = true;
    for (const QString &name : order) {
      auto *chip = zone->findChild<kit::BorderedButton *>(name);
      ASSERT_NE(chip, nullptr) << name.toStdString();
      const QRect place(chip->mapTo(zone, QPoint(0, 0)), chip->size());
      const bool whole = chip->size() == chip->sizeHint() && zone->rect().contains(place);
      EXPECT_TRUE(whole || chip->width() == 0)
          << name.toStdString() << " at " << width << ": " << chip->width() << " of " << chip->sizeHint().width();
      EXPECT_TRUE(shown || chip->width() == 0) << name.toStdString() << " after one left out, at " << width;
      shown = shown && whole;
    }
    if (width == 900) EXPECT_TRUE(shown) << "room for every chip";
  }
  EXPECT_EQ(zone->findChild<kit::BorderedButton *>("develop.aiRefine.less")->text(), "Less Shadow Hue");
}

// After a failure the prompt stays in the field, to be sent again. Once
// another photo opens, the failure goes and its prompt with it; a prompt
// typed since is the next one and stays, and closing the card by hand takes
// nothing from the field.
TEST_F(AIPromptZoneChipsTest, AFailedPromptLeavesTheFieldWithItsFailure) {
  server.answer(presets::test::path, {503, "{}"});
  window.resize(700, 44);
  window.show();
  struct Case {
    const char *name;
    QString typedSince;
    bool byHand;
    QString left;
  };
  const Case cases[] = {
      {"another photo", {}, false, {}},
      {"another photo, a new prompt typed", QStringLiteral("cooler"), false, QStringLiteral("cooler")},
      {"closed by hand", {}, true, QStringLiteral("moodier")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    install(photo(QStringLiteral("a")));
    zone->field()->setText(QStringLiteral(" moodier "));
    zone->submit();
    ASSERT_TRUE(settle());
    ASSERT_EQ(agent->status(), presets::AIRunStatus::error(QStringLiteral("Server error (503)")));
    EXPECT_EQ(zone->field()->text(), QStringLiteral(" moodier "));
    if (!c.typedSince.isEmpty()) zone->field()->setText(c.typedSince);
    if (c.byHand) {
      agent->dismiss();
    } else {
      install(photo(QStringLiteral("b")));
      agent->dismissIfDone();
    }
    EXPECT_EQ(agent->status(), presets::AIRunStatus::idle());
    EXPECT_EQ(zone->field()->text().trimmed(), c.left);
  }
}

}  // namespace
}  // namespace vornel::develop
