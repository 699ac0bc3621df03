/*
 * Drives the add-folder chooser and the warning box through real widgets, so a QApplication has to
 * exist before either test creates one. The chooser test picks two of three folders in the
 * dialog's own list and checks the paths, then the URLs after accepting. The warning test does its
 * checks from a timer callback that runs while the box is open.
 */
#include "library/views/add_folder_dialog.h"

#include "../../shell/qt_application_environment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Registered during static initialisation, so it is known before the tests run; gtest takes
// ownership of the pointer.
static ::testing::Environment *const application =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>);

namespace vornel::library {
namespace {

constexpr int timeoutMs = 30'000;

QAbstractButton *acceptButton(QFileDialog &dialog) {
  auto *box = dialog.findChild<QDialogButtonBox *>();
  if (!box) return nullptr;
  for (QAbstractButton *button : box->buttons()) {
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
  }
  return nullptr;
}

TEST(AddFolderDialogTest, SeveralFoldersAreAddedToTheLibrary) {
  QTemporaryDir dir;
  for (const char *name : {"a", "b", "c"}) ASSERT_TRUE(QDir(dir.path()).mkdir(name));
  const std::unique_ptr<QFileDialog> dialog = makeAddFolderDialog(nullptr);
  dialog->setDirectory(dir.path());
  dialog->show();

  QAbstractButton *accept = acceptButton(*dialog);
  ASSERT_TRUE(accept);
  EXPECT_EQ(accept->text(), "Add to Library");

  // This is the object name inside Qt's own file dialog, so the lookup needs the widget-based
  // dialog; a native one has no such child.
  auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
  ASSERT_TRUE(list);
  // The dialog's model lists the folder in the background.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 3; }, timeoutMs));
  const auto row = [&](const QString &name) {
    return list->model()
        ->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly)
        .value(0);
  };
  const QModelIndex a = row("a"), c = row("c");
  ASSERT_TRUE(a.isValid() && c.isValid());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(a).center());
  // Control adds c to the selection; a plain click would replace a.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualRect(c).center());
  EXPECT_EQ(dialog->selectedFiles(), (QStringList{dir.filePath("a"), dir.filePath("c")}));

  accept->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->selectedUrls(),
            (QList<QUrl>{QUrl::fromLocalFile(dir.filePath("a")), QUrl::fromLocalFile(dir.filePath("c"))}));
}

TEST(AddFolderDialogTest, TheWarningHasOneOkButton) {
  QStringList seen;
  // Queued before showWarning, because seen is compared as soon as that call returns.
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box) return;
    seen << box->text() << box->informativeText();
    seen << QString::number(box->buttons().size());
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    // Closes the box, which lets showWarning return.
    box->button(QMessageBox::Ok)->click();
  });
  AddFolderDialog panel;
  panel.showWarning("Message", "Informative");
  EXPECT_EQ(seen, (QStringList{"Message", "Informative", "1"}));
}

}  // namespace
}  // namespace vornel::library
