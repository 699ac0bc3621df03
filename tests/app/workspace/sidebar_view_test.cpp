/*
 * Drives a real sidebar with clicks, drag events and menu actions, and checks the model's rows,
 * the store's selection and folders, and the painted pixels. The fixture builds the view over the
 * store and the scripted folder panel of WorkspaceFixture, so a choice set on the panel answers
 * the view's question. Rows for folders may arrive after the store has changed, so tests wait for
 * them with waitFor(); selection changes are expected at once.
 */
#include "workspace/views/sidebar_view.h"

#include "kit/views/theme.h"
#include "workspace/sidebar_model.h"
#include "workspace_fixture.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

namespace vornel::workspace::test {
namespace {

using shell::SidebarRoute;
using shell::SmartCollection;

class SidebarViewTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    // The base creates the store that the view is built on, so it has to run first.
    WorkspaceFixture::SetUp();
    sidebar = std::make_unique<SidebarView>(*store, panelPointer);
    sidebar->resize(240, 600);
    sidebar->show();
  }
  void TearDown() override { sidebar.reset(); }

  SidebarModel &model() const { return *sidebar->sidebarModel(); }
  QString folder(const QString &relative) {
    EXPECT_TRUE(QDir(dir.path()).mkpath(relative));
    // Rows are looked up by the path in their route, so it is cleaned here to one plain spelling.
    return QDir::cleanPath(dir.filePath(relative));
  }
  void addRoot(const QString &path) {
    ASSERT_TRUE(store->folders().addRoot(QUrl::fromLocalFile(path)));
    // The root is added at once but its row may come later; until then indexOf() gives an invalid
    // index.
    ASSERT_TRUE(waitFor([&] { return model().indexOf(SidebarRoute::folder(path)).isValid(); }));
  }
  QStringList menuTexts(const QModelIndex &index) {
    // The caller owns the menu. A row may give none, and the list of texts then stays empty.
    std::unique_ptr<QMenu> menu(sidebar->contextMenuFor(index));
    QStringList texts;
    if (menu)
      for (QAction *action : menu->actions()) texts.append(action->text());
    return texts;
  }
  bool drop(const QList<QUrl> &urls) {
    QMimeData data;
    // The events keep only a pointer to the mime data, so it must outlive both. sendEvent()
    // returns after the event is handled, which makes a local enough.
    data.setUrls(urls);
    const QPoint at = sidebar->viewport()->rect().center();
    // The enter event raises the drop-target state, so the drop after it also lets a test check
    // that the state is cleared again.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar->viewport(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sidebar->viewport(), &dropped);
    return dropped.isAccepted();
  }

  std::unique_ptr<SidebarView> sidebar;
};

TEST_F(SidebarViewTest, EmptyLibraryShowsTheRoutesTheHeaderButtonAndAddFolder) {
  EXPECT_EQ(model().libraryHeader().data().toString(), "Library");
  EXPECT_EQ(model().smartCollectionsHeader().data().toString(), "Smart Collections");
  EXPECT_EQ(model().foldersHeader().data().toString(), "Folders");
  EXPECT_EQ(model().index(0, 0, model().libraryHeader()).data().toString(), "All Photos");
  QStringList collections;
  for (int row = 0; row < model().rowCount(model().smartCollectionsHeader()); ++row)
    collections.append(model().index(row, 0, model().smartCollectionsHeader()).data().toString());
  EXPECT_EQ(collections, (QStringList{QStringLiteral("Picks \u2605\u22653"), "Edited", "Unedited", "Synced Today"}));

  auto *plus = sidebar->findChild<QToolButton *>("workspace.sidebar.add-folder");
  ASSERT_NE(plus, nullptr);
  EXPECT_EQ(plus->toolTip(), "Add a folder");
  auto *addFolder = sidebar->findChild<QToolButton *>("workspace.sidebar.add-folder-empty");
  ASSERT_NE(addFolder, nullptr);
  EXPECT_EQ(addFolder->text(), QStringLiteral("Add Folder\u2026"));

  // Both open the add panel, and a chosen folder replaces the button.
  const QString trip = folder("trip");
  // This answers chooseFolders(), so the click below adds the folder without a dialog.
  panel.choice = QList<QUrl>{QUrl::fromLocalFile(trip)};
  QTest::mouseClick(plus, Qt::LeftButton);
  EXPECT_EQ(panel.asked, 1);
  ASSERT_TRUE(waitFor([&] { return model().indexOf(SidebarRoute::folder(trip)).isValid(); }));
  // The first row under Folders is a folder once there is a root, and the add-folder row when
  // there is none.
  EXPECT_EQ(SidebarModel::kind(model().index(0, 0, model().foldersHeader())), SidebarModel::RowKind::folder);
}

TEST_F(SidebarViewTest, SelectionFollowsTheStoreBothWays) {
  EXPECT_EQ(sidebar->currentIndex(), model().indexOf(SidebarRoute::allPhotos()));
  const QModelIndex edited = model().indexOf(SidebarRoute::smartCollection(SmartCollection::Edited));
  // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the view
  // around it.
  QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(edited).center());
  EXPECT_EQ(store->sidebarSelection(), SidebarRoute::smartCollection(SmartCollection::Edited));

  // Now from the store's side. There is no wait: the current row must have moved when the setter
  // returns.
  store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::SyncedToday));
  EXPECT_EQ(sidebar->currentIndex(), model().indexOf(SidebarRoute::smartCollection(SmartCollection::SyncedToday)));
}

// Whatever highlight colour the desktop's palette brings, the selected row is
// the theme's soft accent, rounded and inset from the list's sides.
TEST_F(SidebarViewTest, TheSelectedRowWearsTheThemesAccent) {
  QPalette orange = sidebar->palette();
  // In this orange red exceeds blue by 217 - 74 = 143, far above the 40 allowed in the loop below,
  // so a highlight painted from the palette would show.
  orange.setColor(QPalette::Highlight, QColor(0xD9, 0x8C, 0x4A));
  sidebar->setPalette(orange);
  const QRect selected = sidebar->visualRect(model().indexOf(SidebarRoute::allPhotos()));
  const QRect idle = sidebar->visualRect(model().indexOf(SidebarRoute::smartCollection(SmartCollection::Edited)));
  const QImage picture = sidebar->viewport()->grab().toImage();
  // This column lies inside the selected row's fill; the idle row at the same column gives the
  // background under it.
  const int right = sidebar->viewport()->width() - 10;

  const QColor background = picture.pixelColor(right, idle.center().y());
  const QColor accent = kit::Theme::accentSoft();
  // Plain alpha blending for one channel: base 0.2, tint 0.6 and alpha 0.25 give 0.2 + 0.4 x 0.25
  // = 0.3. The tolerance of 0.02 is about 5 of 255 colour steps.
  const auto blended = [&](double base, double tint) { return base + (tint - base) * accent.alphaF(); };
  const QColor fill = picture.pixelColor(right, selected.center().y());
  EXPECT_NEAR(fill.redF(), blended(background.redF(), accent.redF()), 0.02);
  EXPECT_NEAR(fill.greenF(), blended(background.greenF(), accent.greenF()), 0.02);
  EXPECT_NEAR(fill.blueF(), blended(background.blueF(), accent.blueF()), 0.02);
  // Outside the inset the row is the list's own background.
  EXPECT_EQ(picture.pixelColor(1, selected.center().y()), picture.pixelColor(1, idle.center().y()));
  // The whole width is searched, as palette colour could remain in a margin that the single
  // sampled column misses.
  for (int x = 0; x < picture.width(); ++x) {
    const QColor pixel = picture.pixelColor(x, selected.center().y());
    EXPECT_FALSE(pixel.red() > pixel.blue() + 40) << x;
  }
}

TEST_F(SidebarViewTest, FolderRowsCarryCountsSymbolsAndTheirMenus) {
  const QString root = folder("shoot");
  folder("shoot/day1");
  // The only picture lies in the root itself, hence the counts of 1 for the root and 0 for the
  // subfolder.
  QImage(8, 8, QImage::Format_RGB32).save(root + "/a.jpg");
  addRoot(root);
  ASSERT_TRUE(waitFor([&] { return model().indexOf(SidebarRoute::folder(root + "/day1")).isValid(); }));
  // A plain QModelIndex can go stale when rows change, so both are taken after the root and the
  // subfolder have arrived.
  const QModelIndex rootRow = model().indexOf(SidebarRoute::folder(root));
  const QModelIndex child = model().indexOf(SidebarRoute::folder(root + "/day1"));

  EXPECT_EQ(rootRow.data(SidebarModel::photoCountRole).toLongLong(), 1);
  EXPECT_EQ(child.data(SidebarModel::photoCountRole).toLongLong(), 0);
  EXPECT_EQ(rootRow.data(SidebarModel::symbolRole).toString(), "folder.fill");
  EXPECT_EQ(child.data(SidebarModel::symbolRole).toString(), "folder");
  EXPECT_TRUE(model().hasChildren(rootRow));
  EXPECT_FALSE(model().hasChildren(child));

  // Only a root can be removed from the library; a subfolder comes and goes with its root, so its
  // menu only reveals it.
  EXPECT_EQ(menuTexts(rootRow), (QStringList{"Remove from Library", "Reveal in File Manager"}));
  EXPECT_EQ(menuTexts(child), QStringList{"Reveal in File Manager"});
  EXPECT_TRUE(menuTexts(model().indexOf(SidebarRoute::allPhotos())).isEmpty());

  std::unique_ptr<QMenu> childMenu(sidebar->contextMenuFor(child));
  // The first action is Reveal for a subfolder but Remove for a root, by the two lists checked
  // above.
  childMenu->actions().first()->trigger();
  EXPECT_EQ(revealer->revealed, QStringList{root + "/day1"});

  // Removing asks nothing and drops the tree at once.
  QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(child).center());
  // The selection now lies inside the tree that is about to go, so the removal is tried with a
  // selected folder in it.
  EXPECT_EQ(store->sidebarSelection(), SidebarRoute::folder(root + "/day1"));
  std::unique_ptr<QMenu> rootMenu(sidebar->contextMenuFor(rootRow));
  rootMenu->actions().first()->trigger();
  // The store has dropped the root by the time trigger() returns, while its rows may take a little
  // longer.
  EXPECT_TRUE(store->folders().rootURLs().isEmpty());
  EXPECT_TRUE(waitFor([&] { return !model().indexOf(SidebarRoute::folder(root)).isValid(); }));
  EXPECT_EQ(SidebarModel::kind(model().index(0, 0, model().foldersHeader())), SidebarModel::RowKind::addFolder);
}

TEST_F(SidebarViewTest, DropsAcceptFoldersAndRefuseTheRest) {
  const QString dropped = folder("dropped");
  QFile notes(dir.filePath("notes.txt"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  // The file stays on disk, so it is refused for not being a folder, unlike the missing path
  // below.
  notes.close();
  struct Case {
    const char *what;
    QList<QUrl> urls;
    bool accepted;
  };
  // The accepted folder has to stay last. Roots are not cleared between cases, so a refused case
  // after it would find 1 root where 0 is expected.
  const Case cases[] = {
      {"unsupported file", {QUrl::fromLocalFile(notes.fileName())}, false},
      {"missing path", {QUrl::fromLocalFile(dir.filePath("gone"))}, false},
      // A web address whose path names the local folder must not add it.
      {"web link", {QUrl(QStringLiteral("https://example.com") + dropped)}, false},
      {"folder", {QUrl::fromLocalFile(dropped)}, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(drop(c.urls), c.accepted) << c.what;
    EXPECT_EQ(store->folders().rootURLs().size(), c.accepted ? 1 : 0) << c.what;
    EXPECT_FALSE(sidebar->isDropTarget()) << c.what;
  }
}

TEST_F(SidebarViewTest, TheDropOutlineFollowsTheDrag) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(dir.path())});
  const QPoint at = sidebar->viewport()->rect().center();
  // Taken before the drag starts, to compare with the pictures during and after it.
  const QImage idle = sidebar->grab().toImage();

  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(sidebar->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(sidebar->isDropTarget());
  const QImage targeted = sidebar->grab().toImage();
  // The outline runs 4 px in from the edges, 2 px wide, in the accent colour.
  const int y = sidebar->height() / 2;
  // An outline 4 px in and 2 px wide covers columns 4 and 5, so column 5 changes while column 1
  // stays as it was. Half the height keeps clear of the corners.
  EXPECT_NE(targeted.pixelColor(5, y), idle.pixelColor(5, y));
  EXPECT_EQ(targeted.pixelColor(1, y), idle.pixelColor(1, y));

  QDragLeaveEvent leave;
  QApplication::sendEvent(sidebar->viewport(), &leave);
  EXPECT_FALSE(sidebar->isDropTarget());
  EXPECT_EQ(sidebar->grab().toImage().pixelColor(5, y), idle.pixelColor(5, y));

  // Drags without URLs do not light it.
  QMimeData text;
  text.setText("words");
  QDragEnterEvent plain(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(sidebar->viewport(), &plain);
  EXPECT_FALSE(sidebar->isDropTarget());
}

}  // namespace
}  // namespace vornel::workspace::test
