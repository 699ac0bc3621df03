/*
 * Exercises the command palette over a small menu bar built by the fixture.
 * CommandPalette::snapshot turns the bar into a list of commands, paletteResults filters and sorts
 * that list for a query, and the palette itself runs the chosen action. The later tests follow the
 * focus context through this: showing the palette freezes the published edit session, closing it
 * lets the command run on that session, and afterwards the latest published value counts again.
 * Running and deletion happen in later event loop turns, so those tests wait for them.
 */
#include <gtest/gtest.h>

#include "bridge/mock_engine.h"
#include "session/edit_session.h"
#include "basics/gui/key_sequence.h"
#include "shell/models/focus_context.h"
#include "shell/views/command_palette.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace vornel::shell {
namespace {

QStringList titles(const QList<PaletteCommand> &commands) {
  QStringList out;
  for (const PaletteCommand &command : commands) out.append(command.title());
  return out;
}

// A bar with the cases the walk must tell apart.
class PaletteTest : public ::testing::Test {
 protected:
  // Together the entries cover the snapshot's rules: the first menu, the hidden action, "Services"
  // and the palette's own item are left out, while the disabled "Export" stays in.
  PaletteTest() {
    QMenu *app = bar_.addMenu(QStringLiteral("Vornel"));
    app->addAction(QStringLiteral("About Vornel"));
    QMenu *file = bar_.addMenu(QStringLiteral("File"));
    open_ = file->addAction(QStringLiteral("Open Photo…"));
    open_->setShortcut(keySequence(Qt::Key_O, ShortcutModifier::Command));
    QMenu *recent = file->addMenu(QStringLiteral("Open Recent"));
    recent->addAction(QStringLiteral("b.jpg"));
    // Only the submenu's own entry is hidden. Its "b.jpg" is still expected in the snapshot,
    // unlike the hidden action below.
    recent->menuAction()->setVisible(false);
    file->addSeparator();
    file->addAction(QStringLiteral("Hidden"))->setVisible(false);
    disabled_ = file->addAction(QStringLiteral("Export"));
    disabled_->setEnabled(false);
    file->addAction(QStringLiteral("Services"));
    QMenu *help = bar_.addMenu(QStringLiteral("Help"));
    help->addAction(QStringLiteral("Command Palette…"));
    help->addAction(QStringLiteral("exporting notes"));
    palette_ = new CommandPalette([this] { return &bar_; }, [this] { ++refreshes_; }, focus_);
    // Closing destroys the palette, so palette_ is a QPointer and turns null. Tests must check it
    // before use once a close may have happened.
    palette_->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Runs before the members are destroyed, so a palette still open goes before the bar and the
  // focus context it refers to. After a close the pointer is null and the delete does nothing.
  ~PaletteTest() override { delete palette_.data(); }

  // Sets the text in one go, without key events; the palette has to be alive.
  void type(const QString &text) {
    QLineEdit *search = palette_->findChild<QLineEdit *>(QStringLiteral("command-palette.search"));
    search->setText(text);
  }

  FocusContext focus_;
  QMenuBar bar_;
  QAction *open_;
  QAction *disabled_;
  QPointer<CommandPalette> palette_;
  int refreshes_ = 0;
};

TEST_F(PaletteTest, SnapshotWalksTheMenusButTheApplicationMenuAndItsOwnItem) {
  const QList<PaletteCommand> commands = CommandPalette::snapshot(&bar_);
  EXPECT_EQ(titles(commands), (QStringList{"Open Photo…", "b.jpg", "Export", "exporting notes"}));
  EXPECT_EQ(commands[0].path, "File");
  // The path names the menus above the command, outermost first, and leaves out the command's own
  // title.
  EXPECT_EQ(commands[1].path, "File › Open Recent");
  EXPECT_EQ(commands[0].shortcut(), "Ctrl+O");
  EXPECT_TRUE(CommandPalette::snapshot(nullptr).isEmpty());
}

TEST_F(PaletteTest, ResultsMatchEveryWordAndSortByTitle) {
  const QList<PaletteCommand> commands = CommandPalette::snapshot(&bar_);
  // Words are matched against title and path together, ignoring case and order: "recent file"
  // finds "b.jpg" through its path "File › Open Recent", while no command has both "file" and
  // "help". Blank queries give the full list. Sorting ignores case too, since by character code
  // "Export" would come before "b.jpg".
  const struct {
    QString query;
    QStringList titles;
  } cases[] = {
      {"", {"b.jpg", "Export", "exporting notes", "Open Photo…"}},
      {" \t ", {"b.jpg", "Export", "exporting notes", "Open Photo…"}},
      {"EXPORT", {"Export", "exporting notes"}},
      {"help notes", {"exporting notes"}},
      {"notes help", {"exporting notes"}},
      {"recent file", {"b.jpg"}},
      {"file help", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(titles(paletteResults(commands, c.query)), c.titles) << c.query.toStdString();

  // Equal titles keep their menu order.
  QAction first(QStringLiteral("Same")), second(QStringLiteral("same"));
  const QList<PaletteCommand> twins{{&first, "A"}, {&second, "B"}};
  EXPECT_EQ(paletteResults(twins, {})[0].path, "A");
}

TEST_F(PaletteTest, ShortcutsReadTheLinuxWay) {
  QAction action(QStringLiteral("Proof"));
  action.setShortcut(
      keySequence(Qt::Key_P, ShortcutModifier::Command | ShortcutModifier::Option | ShortcutModifier::Shift));
  // Command reads as Ctrl and Option as Alt, and the modifiers have a fixed order.
  EXPECT_EQ((PaletteCommand{&action, {}}.shortcut()), "Ctrl+Alt+Shift+P");
  QAction none(QStringLiteral("None"));
  EXPECT_EQ((PaletteCommand{&none, {}}.shortcut()), "");
}

// The command runs after the palette closed, on the values the window it
// was opened over published, although that window withdrew them meanwhile.
TEST_F(PaletteTest, RunsTheFirstResultAfterClosingOnTheValuesItKept) {
  session::EditSession session(std::make_shared<bridge::MockEngine>(), {});
  focus_.publish(nullptr, &session);
  palette_->show();
  EXPECT_EQ(refreshes_, 1);
  focus_.publish(nullptr, nullptr);  // the window lost the activation to the palette
  EXPECT_EQ(focus_.editSession(), &session);
  type(QStringLiteral("open photo"));
  // Starts as true so that the check below passes only if the handler ran and found the palette
  // gone.
  bool ranWhileOpen = true;
  int runs = 0;
  session::EditSession *ranOn = nullptr;
  QObject::connect(open_, &QAction::triggered, [&] {
    ++runs;
    ranWhileOpen = palette_ && palette_->isVisible();
    ranOn = focus_.editSession();
  });
  QLineEdit *search = palette_->findChild<QLineEdit *>(QStringLiteral("command-palette.search"));
  QTest::keyClick(search, Qt::Key_Return);
  // Return only schedules the command. It runs from the event loop, once the palette has closed.
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 30000));
  EXPECT_FALSE(ranWhileOpen);
  EXPECT_EQ(ranOn, &session);
  EXPECT_EQ(focus_.editSession(), nullptr) << "then what was published last";
}

TEST_F(PaletteTest, DisabledCommandsAndEmptyResultsLeaveItOpen) {
  palette_->show();
  int runs = 0;
  QObject::connect(disabled_, &QAction::triggered, [&] { ++runs; });
  // "exporting notes" also contains "export" but lies under Help, so "file" rules it out and one
  // result is left.
  type(QStringLiteral("file export"));
  ASSERT_EQ(titles(palette_->results()), QStringList{"Export"});
  palette_->perform(palette_->results().first());
  // Gives a command wrongly put off to the event loop its chance to run before the count is
  // checked.
  QApplication::processEvents();
  EXPECT_TRUE(palette_ && palette_->isVisible());
  EXPECT_EQ(runs, 0);

  type(QStringLiteral("nothing like this"));
  QLineEdit *search = palette_->findChild<QLineEdit *>(QStringLiteral("command-palette.search"));
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_TRUE(palette_ && palette_->isVisible());
  EXPECT_TRUE(palette_->findChild<QWidget *>(QStringLiteral("command-palette.empty"))->isVisible());

  // Nothing was published when the palette was shown, so null is the value it keeps, and this
  // session stays hidden until the close.
  session::EditSession session(std::make_shared<bridge::MockEngine>(), {});
  focus_.publish(nullptr, &session);
  EXPECT_EQ(focus_.editSession(), nullptr) << "kept as it was when the palette opened";
  QTest::keyClick(palette_, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return palette_.isNull(); }, 30000));
  EXPECT_EQ(focus_.editSession(), &session) << "closed, nothing kept";
}

}  // namespace
}  // namespace vornel::shell
