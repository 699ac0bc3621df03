/*
 * Runs the layout probe inside the test process and checks its status, its exact messages and that
 * both inspector settings come back after a pass, a failure or a deletion midway. A run stores a
 * case with storeInspector(), starts the probe and compares with expectInspector(); launch() comes
 * first where the probe needs a window. All of this goes through the one AppDefaults store that
 * SetUp replaces.
 */
#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "signed_in_app.h"
#include "library/store/library_store.h"
#include "basics/app_defaults.h"
#include "shell/views/main_window.h"
#include "shell/views/ui_probe.h"
#include "shell/views/vornel_app.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace vornel::shell {
namespace {

namespace Keys = AppStorageKeys;

// Short waits: the layout settles within a few event-loop turns offscreen.
const UIProbe::Timing quick{std::chrono::milliseconds(20), std::chrono::milliseconds(100)};

// The layout self-check in process, over the real signed-in application with
// a mock engine; its end is caught instead of ending the test program.
class UIProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session goes into the keyring, and the settings store is replaced, before the
    // application is built over both.
    test::prepareSignedInApp(keyring_);
    AppDefaults::setStore(std::make_unique<AppDefaults>(dir_.filePath(QStringLiteral("settings.json"))));
    defaults().setValue(Keys::reduceMotion, true);
    app_ = std::make_unique<VornelApp>(defaults(), keyring_);
  }
  void TearDown() override {
    // The application goes first; closeSignedInApp() then deletes the parentless windows that are
    // left.
    app_.reset();
    test::closeSignedInApp();
    qunsetenv("VORNEL_UI_PROBE");
  }

  static AppDefaults &defaults() { return AppDefaults::store(); }

  MainWindow &launch() {
    app_->launch({});
    MainWindow *window = app_->mainWindow();
    // ASSERT needs a function that returns void, so a failed wait here is only recorded. The
    // workspace is awaited apart from the window, as an exposed window need not show it yet.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->workspace()->isVisible(); }, 30000));
    return *window;
  }

  // Runs the probe to its end.
  UIProbe::Outcome probe() {
    std::optional<UIProbe::Outcome> outcome;
    new UIProbe(app_->library(), app_->mainWindow(), quick, [&](const UIProbe::Outcome &o) { outcome = o; });
    // The wait keeps the event loop turning, which the probe needs to get to its end and fill
    // `outcome`.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    // A status of -1 marks a run that never reported, apart from the 0 and 1 that the tests
    // expect.
    return outcome.value_or(UIProbe::Outcome{-1, {}, {}});
  }

  QTemporaryDir dir_;
  account::MemoryKeychainBackend keyring_;
  std::unique_ptr<VornelApp> app_;
};

// The two inspector settings as they stand before a run. An invalid QVariant means that the key is
// absent.
struct InspectorBefore {
  const char *name;
  QVariant presentation;
  QVariant width;
};

// The cases cover putting back values, putting back absence, and putting back a value of the wrong
// type: 7.0 must return as 7.0, not as some default text.
const InspectorBefore inspectorsBefore[] = {
    {"both stored", QStringLiteral("floating"), 300.0},
    {"neither stored", QVariant(), QVariant()},
    {"a presentation that is no text", 7.0, QVariant()},
};

void storeInspector(const InspectorBefore &before) {
  AppDefaults &defaults = AppDefaults::store();
  for (const auto &[key, value] :
       {std::pair{Keys::inspectorPresentation, before.presentation}, std::pair{Keys::inspectorWidth, before.width}}) {
    if (value.isValid()) {
      defaults.setValue(key, value);
    } else {
      // All cases of a test share one store, so an absent key has to be removed, or a value from
      // the case before would remain.
      defaults.remove(key);
    }
  }
}

void expectInspector(const InspectorBefore &before) {
  AppDefaults &defaults = AppDefaults::store();
  // The stored object is compared rather than its text, since the third case holds a number where
  // a text belongs.
  EXPECT_EQ(defaults.object(Keys::inspectorPresentation), before.presentation) << before.name;
  EXPECT_EQ(defaults.object(Keys::inspectorWidth), before.width) << before.name;
}

TEST_F(UIProbeTest, OnlyTheVariablesPresenceCounts) {
  qunsetenv("VORNEL_UI_PROBE");
  EXPECT_FALSE(UIProbe::isRequested());
  // It is the unset variable that stops this call, not the null window: the same call below does
  // create a probe.
  UIProbe::startIfRequested(app_->library(), nullptr);
  EXPECT_TRUE(app_->library().findChildren<UIProbe *>().isEmpty());

  qputenv("VORNEL_UI_PROBE", "");
  EXPECT_TRUE(UIProbe::isRequested());
  // The workspace may appear again (a new sign-in): still one run.
  UIProbe::startIfRequested(app_->library(), nullptr);
  UIProbe::startIfRequested(app_->library(), nullptr);
  EXPECT_EQ(app_->library().findChildren<UIProbe *>().size(), 1);
  // Gone before it began: it never ends the test program.
  qDeleteAll(app_->library().findChildren<UIProbe *>());
}

TEST_F(UIProbeTest, APassingRunPutsTheInspectorSettingsBack) {
  MainWindow &window = launch();
  for (const InspectorBefore &before : inspectorsBefore) {
    storeInspector(before);
    const UIProbe::Outcome outcome = probe();
    EXPECT_EQ(outcome.status, 0) << before.name << qPrintable(outcome.failure);
    EXPECT_TRUE(outcome.failure.isEmpty());
    // The expected rectangle goes through the probe's own formatting, so the check does not depend
    // on how numbers are written.
    const QString window_ = probeRect(QRectF(window.frameGeometry()));
    EXPECT_TRUE(outcome.output.startsWith(QStringLiteral("VORNEL_UI_PROBE: geometry — Export anchor maxX ")))
        << qPrintable(outcome.output);
    EXPECT_TRUE(outcome.output.contains(QStringLiteral("; window ") + window_ + QLatin1Char('\n')));
    EXPECT_TRUE(outcome.output.endsWith(
        QStringLiteral("\nVORNEL_UI_PROBE: PASS — Export stays pinned, the Develop tool rail stays seated, and no "
                       "application-title fallback appears across workspace transitions\n")));
    expectInspector(before);
    // What the run drove: Develop, left out of canvas-only mode.
    EXPECT_EQ(app_->library().module(), WorkspaceModule::Develop);
    EXPECT_FALSE(app_->library().session().viewport().canvasOnly());
  }
}

TEST_F(UIProbeTest, AFailingRunPutsTheInspectorSettingsBackAndPrintsOnlyTheFailure) {
  MainWindow &window = launch();
  for (const InspectorBefore &before : inspectorsBefore) {
    storeInspector(before);
    // A second Export control appears while the inspector floats.
    QPointer<QToolButton> intruder;
    // Connected after storeInspector(), whose own "floating" in the first case would otherwise add
    // the button before the run.
    const QMetaObject::Connection watch =
        QObject::connect(&defaults(), &AppDefaults::changed, &window, [&](const QString &key) {
          // One button a run: a later write of "floating", as when the first case is put back,
          // must not add a third control.
          if (key != Keys::inspectorPresentation || intruder) return;
          if (defaults().text(Keys::inspectorPresentation) != QLatin1String("floating")) return;
          intruder = new QToolButton(window.workspace());
          // The button shares this name with the real control, so the probe counts one real and
          // one added: the "found 2" expected below.
          intruder->setObjectName(QStringLiteral("workspace.toolbar.export"));
          intruder->show();
        });
    const UIProbe::Outcome outcome = probe();
    // The lambda refers to `intruder`, which ends with this round of the loop, so the connection
    // has to go first. The button goes too, or the next run would start with two controls.
    QObject::disconnect(watch);
    delete intruder.data();
    EXPECT_EQ(outcome.status, 1) << before.name;
    EXPECT_EQ(outcome.output, QString());
    EXPECT_EQ(outcome.failure,
              QStringLiteral("VORNEL_UI_PROBE: FAIL — [develop-floating] expected exactly one visible Export control, "
                             "found 2\n"));
    expectInspector(before);
  }
}

TEST_F(UIProbeTest, WithoutAnyWindowTheRunFailsAtOnce) {
  storeInspector(inspectorsBefore[0]);
  const UIProbe::Outcome outcome = probe();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.failure, QStringLiteral("VORNEL_UI_PROBE: FAIL — no visible workspace window\n"));
  expectInspector(inspectorsBefore[0]);
}

TEST_F(UIProbeTest, QuittingMidRunPutsTheInspectorSettingsBack) {
  launch();
  storeInspector(inspectorsBefore[0]);
  auto *probe = new UIProbe(app_->library(), app_->mainWindow(), quick, [](const UIProbe::Outcome &) {});
  // The stored width is 300, so seeing 208 proves that the probe has written a value of its own
  // and there is something to put back.
  ASSERT_TRUE(
      QTest::qWaitFor([] { return AppDefaults::store().object(Keys::inspectorWidth) == QVariant(208.0); }, 30000));
  // No event loop turn follows, so the settings have to be back by the time the destructor
  // returns.
  delete probe;
  expectInspector(inspectorsBefore[0]);
}

}  // namespace
}  // namespace vornel::shell
