// The Develop sidebar offscreen over the mock engine: the unavailable state,
// the version tabs, rows, prompts and hold-to-preview, and the history list
// with its positions, clicks, menus and change lines.

#include "bridge/mock_engine.h"
#include "document/recipe_sidecar_store.h"
#include "develop/develop_panel_dialogs.h"
#include "develop/views/develop_panel.h"
#include "develop/views/history_section.h"
#include "develop/views/versions_section.h"
#include "develop/views/widget_develop_panel_dialogs.h"
#include "develop_test_app.h"
#include "kit/views/name_prompt.h"
#include "kit/views/buttons.h"
#include "kit/views/segmented_well.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "basics/app_defaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace vornel::develop {
namespace {

using bridge::PhotoVersion;
using bridge::PhotoVersionKind;

// Stands in for the modal prompts: it returns at once with the answer the test set beforehand and
// records what was asked. An unset nameAnswer and an empty one are different replies, and the
// blank name is used on purpose below.
class ScriptedDialogs final : public DevelopPanelDialogs {
 public:
  std::optional<QString> askName(const QString &message, const QString &, const QString &suggestion,
                                 const QString &) override {
    asked.append(message);
    suggestions.append(suggestion);
    return nameAnswer;
  }
  bool confirm(const QString &message, const QString &informativeText, const QString &confirmLabel) override {
    // Stored as one list in the order message, informative text, button label, so a test can
    // compare a whole prompt in one go.
    confirmations.append({message, informativeText, confirmLabel});
    return confirmAnswer;
  }

  std::optional<QString> nameAnswer;
  bool confirmAnswer = false;
  QStringList asked;
  QStringList suggestions;
  QList<QStringList> confirmations;
};

// Just enough library for change labels from a contract and for counting
// sidecar saves.
class ContractLibrary final : public QObject, public session::SessionLibrary {
 public:
  // The store is built on the temporary folder's path, so folder has to stay declared before
  // store: members are initialised in declaration order, and destroyed in reverse.
  ContractLibrary() : store(folder.path()) {}
  QObject *libraryObject() override { return this; }
  void setStatusMessage(const QString &) override {}
  void setStatus(const QString &, std::optional<kit::ToastKind>) override {}
  void showActionHUD(const QString &text) override { hud.append(text); }
  bridge::RecipeSidecarStore &recipeStore() override { return store; }
  // Counts calls whatever their arguments; the preview test compares the count before and after to
  // show that nothing was saved.
  void setEdited(const QString &, bool) override { ++saves; }
  bool gradedThumbIsUpToDate(const QString &, const QString &) const override { return true; }
  void storeGradedThumb(const QImage &, const QString &, const QString &) override {}
  exporting::ExportOptionsM exportOptions() const override { return {}; }
  std::optional<bridge::RecipeContract> contract() const override { return contractValue; }
  bridge::Recipe defaultRecipe() const override { return {}; }
  bool autoSyncEnabled() const override { return false; }
  void autoSyncBroadcast(const QSet<QString> &, bool) override {}

  QTemporaryDir folder;
  bridge::RecipeSidecarStore store;
  std::optional<bridge::RecipeContract> contractValue;
  int saves = 0;
  QStringList hud;
};

// Runs a real edit session over the mock engine with the panel on top. Tests change the session or
// click the panel, call settle() so that pending events are handled, and then read the rows.
class DevelopPanelTest : public ::testing::Test {
 protected:
  DevelopPanelTest() {
    test::ensureDevelopApplication();
    // Two parameters share the label "Red Hue" on purpose: change lines built from labels must
    // still keep both changes apart.
    library.contractValue = bridge::RecipeContract{
        .parameters = {{.name = "calRedHue", .label = "Red Hue", .min = -100, .max = 100, .step = 1},
                       {.name = "hslRedHue", .label = "Red Hue", .min = -100, .max = 100, .step = 1},
                       {.name = "exposure", .label = "Exposure", .min = -5, .max = 5, .step = 0.01}}};
    session.bind(&library);
    // History folds by default and builds its rows only when open.
    shell::AppDefaults::store().setSectionExpanded(QStringLiteral("History"), true);
    // Built after the library is bound and the section is unfolded, so that the panel starts with
    // both in place. It takes the session by reference and shares the dialogs with the test.
    panel = std::make_unique<DevelopPanel>(session, std::function<void()>{}, dialogs);
    panel->resize(280, 900);
    panel->show();
    settle();
  }
  // Drops the panel before the session and library it works on are destroyed.
  ~DevelopPanelTest() override { panel.reset(); }

  // Gives queued and timed work 20 ms to run. Tests call it between a change and the checks on
  // rows, and again before picking a row by index.
  static void settle() { vornel::test::runEventLoopFor(20); }
  // Opens the photo as a session would see it: the open is announced, the engine's metadata is
  // waited for, then the photo is loaded. Loading leaves one step in the history, so n edits make
  // n + 1 steps.
  void open() {
    const QString path = library.folder.filePath("a.jpg");
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    settle();
  }
  // Changes one recipe value and commits it, which adds one history step under the given label.
  // The document is edited as a copy and handed back through setDoc, before the commit that
  // records it.
  void edit(const QString &key, double value, const QString &label = QStringLiteral("Edit")) {
    bridge::EditDoc doc = session.doc();
    doc.recipe[key] = value;
    session.setDoc(doc);
    session.commit(label);
  }
  VersionsSection &versions() const { return *panel->versionsSection(); }
  HistorySection &history() const { return *panel->historySection(); }
  // Separators are left out, so an index into the result counts the entries a user can choose.
  static QStringList menuTexts(const std::unique_ptr<QMenu> &menu) {
    QStringList texts;
    for (QAction *action : menu->actions())
      if (!action->isSeparator()) texts.append(action->text());
    return texts;
  }
  // Gives nullptr when no entry has that text. The action belongs to the menu, so the caller must
  // keep the menu alive while using it.
  static QAction *menuAction(const std::unique_ptr<QMenu> &menu, const QString &text) {
    for (QAction *action : menu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  QStringList rowNames() const {
    QStringList names;
    for (VersionRow *row : versions().rows()) names.append(row->version().name);
    return names;
  }
  void showTab(VersionTab tab) {
    // The enum's value is used as the segment's index, so the order of VersionTab must match the
    // order of the tabs in the picker.
    QTest::mouseClick(versions().tabPicker()->segments()[int(tab)], Qt::LeftButton);
    settle();
  }

  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  ContractLibrary library;
  session::EditSession session{engine, {}};
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  // Declared after the session, library and dialogs, since the panel depends on them.
  std::unique_ptr<DevelopPanel> panel;
};

TEST_F(DevelopPanelTest, WithoutAPhotoOnlyTheNoteShows) {
  EXPECT_TRUE(panel->unavailableState()->isVisible());
  EXPECT_FALSE(panel->sections()->isVisible());
  QStringList texts;
  // Collects the texts of all labels beneath the note, so the check does not depend on how they
  // are nested or ordered.
  for (QLabel *label : panel->unavailableState()->findChildren<QLabel *>()) texts.append(label->text());
  EXPECT_TRUE(texts.contains("No edit history"));
  EXPECT_TRUE(texts.contains("Versions and history appear after you open a photo."));
  open();
  EXPECT_TRUE(panel->sections()->isVisible());
}

TEST_F(DevelopPanelTest, EmptyTabsSayWhatTheyHold) {
  open();
  EXPECT_EQ(versions().emptyLine()->text(), "Save important creative states here.");
  EXPECT_TRUE(versions().saveButton()->isVisible());
  EXPECT_EQ(versions().moreButton()->accessibleName(), "More version actions");
  showTab(VersionTab::Automatic);
  EXPECT_EQ(versions().emptyLine()->text(), "Automatic recovery points will appear here.");
  EXPECT_FALSE(versions().saveButton()->isVisible());
  EXPECT_FALSE(versions().deleteAllButton()->isVisible());

  // An edit followed by finalizing the session leaves an automatic version. The Automatic tab is
  // still showing, so its row and the Delete All button appear there.
  edit("exposure", 1);
  session.finalizeEditingSession();
  settle();
  EXPECT_EQ(rowNames(), QStringList{"Previous Session"});
  EXPECT_TRUE(versions().deleteAllButton()->isVisible());
  EXPECT_EQ(menuTexts(versions().rows()[0]->makeContextMenu()),
            (QStringList{"Restore This Version", "Save as Named Version…", "Delete"}));

  // Declining must leave the version in place, which the size check at the end confirms; the
  // prompt itself is compared in full.
  dialogs->confirmAnswer = false;
  QTest::mouseClick(versions().deleteAllButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs->confirmations.size(), 1);
  EXPECT_EQ(dialogs->confirmations[0],
            (QStringList{"Delete all automatic versions?",
                         "Named versions, edit history, and the current photograph will not change.", "Delete All"}));
  EXPECT_EQ(session.versions().size(), 1);
}

TEST_F(DevelopPanelTest, ThePromptProposesTheNextNumberAndTheSessionNamesBlanks) {
  open();
  // Four named versions, then two snapshots: six in all, but four with a name given by the user.
  // The two numbers checked below part ways because of this.
  for (int i = 0; i < 4; ++i) {
    edit("exposure", i + 1);
    session.saveVersion(QStringLiteral("N%1").arg(i));
  }
  for (int i = 0; i < 2; ++i) {
    edit("exposure", 10 + i);
    session.snapshotBeforeVersion(session.doc(), "Before AI");
  }
  // An empty answer accepts the prompt without a name. The prompt proposes 6 + 1 = 7 from all
  // versions, while the session names the blank one 4 + 1 = 5.
  dialogs->nameAnswer = QString();
  QTest::mouseClick(versions().saveButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs->suggestions, QStringList{"Version 7"});
  settle();
  EXPECT_EQ(rowNames().first(), "Version 5");
  EXPECT_EQ(menuTexts(versions().rows()[0]->makeContextMenu())[1], "Rename…");
  // The name follows the fixed words "Delete Version", which is why "Version" appears twice here.
  EXPECT_EQ(versions().rows()[0]->deleteButton()->accessibleName(), "Delete Version Version 5");

  // The scripted confirmation is still false, so the row's button must delete without depending on
  // a yes. Seven versions become six.
  QTest::mouseClick(versions().rows()[0]->deleteButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(session.versions().size(), 6);
  EXPECT_FALSE(rowNames().contains("Version 5"));
}

TEST(VersionsForTab, NewestFirstAndEqualTimesKeepTheirOrder) {
  const QDateTime t = QDateTime::currentDateTimeUtc();
  // b is one second newer than a and c, so it comes first; a and c share a time and must stay in
  // list order, which needs a stable sort. d is the newest of all but automatic, so it must not
  // show among the named ones.
  const QList<PhotoVersion> all{
      PhotoVersion("a", "A", {}, std::nullopt, PhotoVersionKind::Named, std::nullopt, t),
      PhotoVersion("b", "B", {}, std::nullopt, PhotoVersionKind::Named, std::nullopt, t.addSecs(1)),
      PhotoVersion("c", "C", {}, std::nullopt, PhotoVersionKind::Named, std::nullopt, t),
      PhotoVersion("d", "D", {}, std::nullopt, PhotoVersionKind::AutoSession, std::nullopt, t.addSecs(5))};
  QStringList ids;
  for (const PhotoVersion &version : versionsForTab(all, VersionTab::Named)) ids.append(version.id());
  EXPECT_EQ(ids, (QStringList{"b", "a", "c"}));
  EXPECT_EQ(versionsForTab(all, VersionTab::Automatic).size(), 1);
}

TEST_F(DevelopPanelTest, HoldingTheEyePreviewsExactlyAsLongAsThePress) {
  open();
  edit("exposure", 2);
  session.saveVersion("Two");
  edit("exposure", 1);
  settle();
  // Taken before the hold: neither the history nor the count of saves may move while previewing.
  const qsizetype steps = session.history().size();
  const int saves = library.saves;
  QWidget *eye = versions().rows()[0]->eye();

  // Pressing swaps in the saved version's exposure of 2 at once, with no event loop run in
  // between. The current edit has 1, so the value tells which document is in place.
  QTest::mousePress(eye, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(session.doc().recipe.value("exposure"), 2);
  // Small movements with the button held must neither end the preview nor prevent the release from
  // restoring the edit.
  QTest::mouseMove(eye, QPoint(12, 12));
  QTest::mouseMove(eye, QPoint(14, 10));
  QTest::mouseRelease(eye, Qt::LeftButton, {}, QPoint(14, 10));
  EXPECT_EQ(session.doc().recipe.value("exposure"), 1);
  EXPECT_FALSE(session.isComparingVersion());
  EXPECT_EQ(session.history().size(), steps);
  EXPECT_EQ(library.saves, saves);

  QTest::mousePress(eye, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(session.isComparingVersion());
  // Hiding the panel during a hold ends the preview as a release would; otherwise the session
  // would be left showing the version.
  panel->hide();
  EXPECT_FALSE(session.isComparingVersion());
  EXPECT_EQ(session.doc().recipe.value("exposure"), 1);
}

TEST_F(DevelopPanelTest, HistoryShowsTheNewestSixtyWithTheirPositions) {
  open();
  EXPECT_TRUE(history().emptyLine()->isVisible());
  EXPECT_FALSE(history().clearButton()->isVisibleTo(&history()));

  // Sixty edits and the step from opening make 61 operations, one more than the list shows. The
  // second loop adds 189, for 250 in all, while the row limit stays at 60.
  for (int i = 1; i < 61; ++i) edit("exposure", i * 0.01, QStringLiteral("Step %1").arg(i));
  settle();
  ASSERT_EQ(history().rows().size(), 60);
  EXPECT_TRUE(history().limitLine()->isVisibleTo(&history()));
  EXPECT_EQ(history().limitLine()->text(), "Showing the 60 most recent of 61 operations.");
  for (int i = 61; i < 250; ++i) edit("exposure", i * 0.01, QStringLiteral("Step %1").arg(i));
  settle();
  EXPECT_EQ(history().limitLine()->text(), "Showing the 60 most recent of 250 operations.");

  // Rows run from newest to oldest. After one undo, row 0 is Step 249, now ahead of the current
  // one, row 1 is Step 248 and row 2 is Step 247.
  session.undo();
  settle();
  HistoryRow *newest = history().rows()[0];
  EXPECT_EQ(newest->position(), StepPosition::Future);
  EXPECT_EQ(newest->toolTip(), "Redo to “Step 249”");
  EXPECT_EQ(menuTexts(newest->makeContextMenu())[0], "Redo to This Step");
  HistoryRow *current = history().rows()[1];
  EXPECT_EQ(current->position(), StepPosition::Current);
  // Kept in a variable because its actions die with the menu. Jumping to the current step would do
  // nothing, so that entry is disabled, though still listed.
  const auto currentMenu = current->makeContextMenu();
  EXPECT_FALSE(menuAction(currentMenu, "Jump to This Step")->isEnabled());
  EXPECT_EQ(menuTexts(currentMenu), (QStringList{"Jump to This Step", "Jump Here and Save Version…"}));
  EXPECT_EQ(history().rows()[2]->toolTip(), "Jump back to “Step 247” · Alt-click to discard later history");
}

TEST_F(DevelopPanelTest, AFoldedHistoryCatchesUpWhenOpened) {
  open();
  // The fold is set through the stored defaults and settled before the edits, so the steps arrive
  // while the section is closed.
  shell::AppDefaults::store().setSectionExpanded(QStringLiteral("History"), false);
  settle();
  for (int i = 1; i <= 3; ++i) edit("exposure", i, QStringLiteral("Step %1").arg(i));
  session.undo();
  settle();
  shell::AppDefaults::store().setSectionExpanded(QStringLiteral("History"), true);
  settle();
  // Three edits and the opening step give four rows. The undo also happened while folded, so the
  // positions must be brought up to date along with the rows.
  ASSERT_EQ(history().rows().size(), 4);
  EXPECT_EQ(history().rows()[0]->stepText(), "Step 3");
  EXPECT_EQ(history().rows()[0]->position(), StepPosition::Future);
  EXPECT_EQ(history().rows()[1]->position(), StepPosition::Current);
}

TEST_F(DevelopPanelTest, AltClickDiscardsOnlyFromAnEarlierStep) {
  open();
  for (int i = 1; i <= 4; ++i) edit("exposure", i, QStringLiteral("Step %1").arg(i));
  session.undo();  // Step 3 current, Step 4 ahead
  settle();

  history().rows()[0]->activate(Qt::AltModifier);  // the future step: a jump
  settle();
  // Alt on a future step is a plain jump: all five steps remain, and the index moves from 3 to 4.
  EXPECT_EQ(session.history().size(), 5);
  EXPECT_EQ(session.historyIndex(), 4);

  // Row 2 is Step 2, counting back from Step 4. Holding Control as well must not hide the Alt.
  // Steps 3 and 4 go, leaving the opening step, Step 1 and Step 2.
  QTest::mouseClick(history().rows()[2]->stepButton(), Qt::LeftButton, Qt::AltModifier | Qt::ControlModifier);
  settle();
  EXPECT_EQ(session.history().size(), 3);
  EXPECT_EQ(library.hud.last(), "Discarded later history · Step 2");

  // Row 1 is now Step 1. Without Alt the click moves the index and keeps all three steps.
  QTest::mouseClick(history().rows()[1]->stepButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(session.historyIndex(), 1);
  EXPECT_EQ(session.history().size(), 3);
}

TEST_F(DevelopPanelTest, ChangeLinesKeepEveryChangeEvenUnderOneLabel) {
  open();
  bridge::EditDoc doc = session.doc();
  // Both values go into a single commit, so one history step holds two changes whose labels are
  // equal.
  doc.recipe["calRedHue"] = 10;
  doc.recipe["hslRedHue"] = -20;
  session.setDoc(doc);
  // The second argument is appended to the label in the row's text, giving "Colour +10".
  session.commit("Colour", QStringLiteral("+10"));
  settle();
  HistoryRow *row = history().rows()[0];
  EXPECT_EQ(row->stepText(), "Colour +10");
  ASSERT_NE(row->disclosure(), nullptr);
  history().toggleExpanded(row->stepId());
  settle();
  // The row is fetched again instead of reusing the earlier pointer, which may not survive the
  // list being updated after the toggle.
  const QStringList lines = history().rows()[0]->changeLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("Red Hue  "));
  EXPECT_TRUE(lines[1].startsWith("Red Hue  "));
  EXPECT_TRUE(lines[0].contains(" → "));
}

TEST_F(DevelopPanelTest, ClearingAndSavingAtAStepAskFirst) {
  open();
  edit("exposure", 1, "One");
  edit("exposure", 2, "Two");
  settle();
  QTest::mouseClick(history().clearButton(), Qt::LeftButton);
  ASSERT_EQ(dialogs->confirmations.size(), 1);
  EXPECT_EQ(dialogs->confirmations[0],
            (QStringList{"Clear History?",
                         "This removes the history list without changing the current edit. This cannot be undone.",
                         "Clear History"}));
  // The clear was declined, confirmAnswer being false by default, so the opening step and both
  // edits remain.
  EXPECT_EQ(session.history().size(), 3);

  dialogs->nameAnswer = QStringLiteral("At one");
  // Row 0 is "Two", so row 1 is "One". The saved version must hold that step's exposure of 1, not
  // the 2 that was current when the menu was opened.
  const auto menu = history().rows()[1]->makeContextMenu();  // the step "One"
  menuAction(menu, "Jump Here and Save Version…")->trigger();
  EXPECT_EQ(dialogs->asked, QStringList{"Save Version"});
  ASSERT_EQ(session.versions().size(), 1);
  EXPECT_EQ(session.versions()[0].name, "At one");
  EXPECT_EQ(session.versions()[0].doc.recipe.value("exposure"), 1);
}

// The application's own prompt, answered through its field and button.
TEST(WidgetDevelopPanelDialogs, TheRealPromptReturnsWhatWasTyped) {
  test::ensureDevelopApplication();
  QWidget parent;
  WidgetDevelopPanelDialogs dialogs(&parent);
  // Queued before askName, which does not return until the prompt is answered; the timer then
  // fires inside the prompt's own event loop. Queuing it afterwards would be too late.
  QTimer::singleShot(0, [] {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      auto *prompt = qobject_cast<kit::NamePrompt *>(widget);
      // Other top-level widgets, such as the parent, are skipped; the prompt is found by type
      // because askName gives no handle to it.
      if (!prompt) continue;
      auto *field = prompt->findChild<QLineEdit *>("namePromptField");
      EXPECT_EQ(field->text(), "Old");
      // Replacing the suggested text shows that the result comes from the field, since returning
      // the suggestion would give "Old". The button is found by the label passed to askName, and
      // clicking it lets the call return.
      field->setText("New name");
      for (QPushButton *button : prompt->findChildren<QPushButton *>())
        if (button->text() == "Rename") button->click();
    }
  });
  EXPECT_EQ(dialogs.askName("Rename Version", "Give this snapshot a new name.", "Old", "Rename"),
            std::optional<QString>("New name"));
}

}  // namespace
}  // namespace vornel::develop
