/*
 * Drives a real toolbar widget over a fixture's store and checks that each reflects the other. The
 * fixture builds a fresh toolbar for every test; a test then changes the store, session or
 * viewport and reads the widgets back, or clicks the widgets and reads the state back. Widgets are
 * found by object name, so the identifiers are part of what is tested. Checks that depend on
 * layout or on delayed updates first run the event loop, while the others read straight after the
 * change and so also require it to arrive at once.
 */
#include "workspace/views/workspace_toolbar.h"

#include "session/viewport_state.h"
#include "workspace/toolbar_identifiers.h"
#include "workspace/views/before_toolbar_button.h"
#include "workspace/views/document_identity_label.h"
#include "workspace/views/module_switcher.h"
#include "workspace/views/zoom_toolbar_control.h"
#include "workspace_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

// The initializer registers the environment before main runs the tests, which is why its result is
// kept in a static. GoogleTest takes ownership of the object, so nothing here deletes it.
static ::testing::Environment *const application =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>);

namespace vornel::workspace::test {
namespace {

using shell::WorkspaceModule;
namespace ids = ToolbarAccessibilityIdentifiers;

class WorkspaceToolbarTest : public WorkspaceFixture {
 protected:
  void SetUp() override {
    // The base must be set up first, because the toolbar is built from its store and panel
    // pointer.
    WorkspaceFixture::SetUp();
    toolbar = std::make_unique<WorkspaceToolbar>(*store, panelPointer);
    toolbar->resize(1400, 52);
    toolbar->show();
  }
  void TearDown() override { toolbar.reset(); }

  // Looks through all descendants for one with both this object name and type W. A miss is
  // recorded as a failure but does not stop the test, and the caller gets null.
  template <class W = QWidget>
  W *widget(const QString &name) const {
    auto *found = toolbar->findChild<W *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  // The toolbar lays its items out on the next turn of the loop.
  bool shown(const QString &name) const {
    vornel::test::runEventLoopFor(1);
    // Visibility is asked relative to the toolbar, so the answer depends on the item and the
    // parents between them, not on whether the window is really on screen.
    return widget(name)->isVisibleTo(toolbar.get());
  }
  QString exportHelp() {
    vornel::test::runEventLoopFor(1);
    return widget(ids::exportButton)->toolTip();
  }

  std::unique_ptr<WorkspaceToolbar> toolbar;
};

TEST_F(WorkspaceToolbarTest, IdentifiersAndOrderOfTheItems) {
  // Zoom and Before are hidden in Library, so the comparison of positions below needs Develop.
  store->setModule(WorkspaceModule::Develop);
  // These name the toolbar's actions, while the identifiers from ids name the widgets.
  const QStringList itemIds{ToolbarIdentifiers::workspaceSwitcher, ToolbarIdentifiers::documentIdentity,
                            ToolbarIdentifiers::zoom};
  for (const QString &id : itemIds) EXPECT_NE(toolbar->findChild<QWidgetAction *>(id), nullptr) << id.toStdString();
  for (const QString &id :
       {ids::moduleSwitcher, ids::documentIdentity, ids::zoom, ids::before, ids::split, ids::flag, ids::exportButton})
    EXPECT_NE(toolbar->findChild<QWidget *>(id), nullptr) << id.toStdString();

  // Before, Split and Flag stand left of Export, which is the last item.
  const int exportX = widget(ids::exportButton)->geometry().x();
  for (const QString &id : {ids::before, ids::split, ids::flag}) EXPECT_LT(widget(id)->geometry().x(), exportX);
  auto *last = qobject_cast<QWidgetAction *>(toolbar->actions().last());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->defaultWidget()->objectName(), ids::exportButton);

  for (const auto &[id, label] : {std::pair{ids::before, "Before"}, std::pair{ids::split, "Split"},
                                  std::pair{ids::flag, "Flag"}, std::pair{ids::exportButton, "Export"}})
    EXPECT_EQ(widget(id)->accessibleName(), QString::fromUtf8(label));
}

TEST_F(WorkspaceToolbarTest, SwitcherFollowsTheModuleBothWays) {
  auto *switcher = widget<ModuleSwitcher>(ids::moduleSwitcher);
  EXPECT_EQ(switcher->width(), 156);
  EXPECT_EQ(switcher->toolTip(), QStringLiteral("Switch workspace \u2014 Library (G) \u00b7 Develop (D)"));
  EXPECT_EQ(switcher->accessibleName(), "Workspace");

  // The button group's ids are the integer values of WorkspaceModule, so a module finds its own
  // segment.
  QTest::mouseClick(switcher->segments()->button(int(WorkspaceModule::Develop)), Qt::LeftButton);
  EXPECT_EQ(store->module(), WorkspaceModule::Develop);
  EXPECT_TRUE(shown(ids::zoom));

  // Now the other way: the store changes and the segments must follow without a turn of the event
  // loop.
  store->setModule(WorkspaceModule::Library);
  EXPECT_TRUE(switcher->segments()->button(int(WorkspaceModule::Library))->isChecked());
  EXPECT_FALSE(switcher->segments()->button(int(WorkspaceModule::Develop))->isChecked());
  EXPECT_FALSE(shown(ids::zoom));
  EXPECT_FALSE(shown(ids::before));
  EXPECT_TRUE(shown(ids::exportButton));
}

TEST_F(WorkspaceToolbarTest, LibraryWithoutPhotosOrFolders) {
  EXPECT_FALSE(shown(ids::documentIdentity));
  EXPECT_FALSE(shown(ids::flag));
  EXPECT_FALSE(widget(ids::exportButton)->isEnabled());
  EXPECT_EQ(exportHelp(), "Select a photo to export");
  auto *addFolder = widget<QToolButton>(QStringLiteral("workspace.toolbar.add-folder"));
  EXPECT_TRUE(addFolder->isVisibleTo(toolbar.get()));
  EXPECT_EQ(addFolder->toolTip(), "Add a folder to the library");
  QTest::mouseClick(addFolder, Qt::LeftButton);
  EXPECT_EQ(panel.asked, 1);

  // The add button goes once the library has a folder, and never shows in Develop.
  ASSERT_TRUE(store->folders().addRoot(QUrl::fromLocalFile(dir.path())));
  // Polled, since the button need not be hidden yet when addRoot returns.
  EXPECT_TRUE(waitFor([&] { return !addFolder->isVisibleTo(toolbar.get()); }));
}

TEST_F(WorkspaceToolbarTest, DevelopWithoutAPhotoDisablesItsControls) {
  store->setModule(WorkspaceModule::Develop);
  for (const QString &id : {ids::zoom, ids::split, ids::flag, ids::before})
    EXPECT_FALSE(widget(id)->isEnabled()) << id.toStdString();
  auto *identity = widget<DocumentIdentityLabel>(ids::documentIdentity);
  // The width is the same 180 with a photo open, so naming a photo does not shift the items beside
  // it.
  EXPECT_EQ(identity->width(), 180);
  EXPECT_FALSE(identity->nameLabel()->isVisibleTo(identity));
  EXPECT_FALSE(identity->extensionLabel()->isVisibleTo(identity));
  QAccessibleInterface *area = QAccessible::queryAccessibleInterface(identity);
  // Hiding a label from sight is not enough: what the label area offers to a screen reader must be
  // marked invisible too.
  for (int i = 0; i < area->childCount(); ++i) EXPECT_TRUE(area->child(i)->state().invisible);
  EXPECT_FALSE(shown(QStringLiteral("workspace.toolbar.add-folder")));
}

TEST_F(WorkspaceToolbarTest, OpenPhotoEnablesControlsAndNamesItElidedInTheMiddle) {
  // The stem is 70 characters, too long for a label area 180 wide. It must keep its start and its
  // final 0042 around an ellipsis, while the extension cr3 goes to its own label in capitals.
  const QString name = QStringLiteral("a_very_long_photo_name_from_the_summer_trip_to_the_northern_coast_0042.cr3");
  openPhoto(name);
  EXPECT_EQ(store->module(), WorkspaceModule::Develop);
  for (const QString &id : {ids::zoom, ids::split, ids::flag, ids::before})
    EXPECT_TRUE(widget(id)->isEnabled()) << id.toStdString();
  EXPECT_EQ(exportHelp(), "Export open photo");

  auto *identity = widget<DocumentIdentityLabel>(ids::documentIdentity);
  EXPECT_EQ(identity->width(), 180);
  const QString shownName = identity->nameLabel()->text();
  EXPECT_TRUE(shownName.startsWith("a_very")) << shownName.toStdString();
  EXPECT_TRUE(shownName.endsWith("0042")) << shownName.toStdString();
  EXPECT_TRUE(shownName.contains(QChar(0x2026)));
  EXPECT_EQ(identity->extensionLabel()->text(), "CR3");
  // The tooltip gives the whole path, which the elided name cannot.
  EXPECT_EQ(identity->toolTip(), store->session().photoPath());

  // Crop and Masks have no comparison; split and flag stay.
  store->session().viewport().setDestination(bridge::EditorDestination::Crop);
  EXPECT_FALSE(widget(ids::before)->isEnabled());
  EXPECT_TRUE(widget(ids::split)->isEnabled());
  EXPECT_TRUE(widget(ids::flag)->isEnabled());
}

TEST_F(WorkspaceToolbarTest, ExportHelpCountsTheGridSelection) {
  const QList<library::LibraryPhoto> photos{photo("a.jpg", 10), photo("b.jpg", 11), photo("c.jpg", 12)};
  listPhotos(photos);
  // One selected photo is described without a number, and all three with the count. With nothing
  // selected or open the text asks for a photo, as the Library test above checks.
  store->handleGridSelect(photos[0].id, library::GridSelectionMode::replace);
  EXPECT_EQ(exportHelp(), "Export selected photo");
  store->selectAllGrid();
  EXPECT_EQ(exportHelp(), "Export 3 selected photos");
  EXPECT_TRUE(widget(ids::exportButton)->isEnabled());
}

TEST_F(WorkspaceToolbarTest, ZoomSliderFollowsTheViewportAndSpeaksTheZoom) {
  openPhoto("a.jpg");
  store->session().updateCanvasSize(QSizeF(600, 400));
  auto *zoom = widget<ZoomToolbarControl>(ids::zoom);
  QAccessibleInterface *slider = QAccessible::queryAccessibleInterface(zoom->slider());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->text(QAccessible::Name), "Canvas zoom");
  EXPECT_EQ(zoom->slider()->value(), 0);
  EXPECT_EQ(slider->text(QAccessible::Value), "Fit");
  EXPECT_EQ(zoom->toolTip(), "Fit");

  // The fitted size as an explicit zoom sits at 0.08.
  store->session().setZoomScale(1.0);
  ASSERT_TRUE(waitFor([&] { return store->session().viewport().zoomScale() == 1.0; }));
  EXPECT_EQ(zoom->slider()->value(), 80);

  // One image pixel per screen pixel, then zoom out returns to fit.
  store->session().zoomActual();
  // This scale is calculated, so it is compared within a tolerance, unlike the 1.0 set directly
  // above.
  ASSERT_TRUE(waitFor([&] { return std::abs(store->session().actualViewportScale() - 1.0) < 1e-9; }));
  EXPECT_EQ(slider->text(QAccessible::Value), "100 percent");
  // Cropped to half each way at the same zoom, the picture shows twice as
  // large, and the readout says so.
  store->session().setCrop(bridge::CropM{.x = 0.25, .y = 0.25, .w = 0.5, .h = 0.5});
  EXPECT_EQ(slider->text(QAccessible::Value), "200 percent");
  EXPECT_EQ(zoom->toolTip(), "200 percent");
  store->session().resetCrop();
  EXPECT_EQ(slider->text(QAccessible::Value), "100 percent");
  QTest::mouseClick(zoom->zoomOutButton(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return store->session().viewport().zoomScale() <= 0; }));
  EXPECT_EQ(slider->text(QAccessible::Value), "Fit");

  // A user move below 0.08 is fit again.
  zoom->slider()->setValue(500);
  ASSERT_TRUE(waitFor([&] { return store->session().viewport().zoomScale() > 1.0; }));
  zoom->slider()->setValue(40);
  ASSERT_TRUE(waitFor([&] { return store->session().viewport().zoomScale() <= 0; }));
}

TEST_F(WorkspaceToolbarTest, BeforeTapTogglesAndAHoldOnlyPeeks) {
  openPhoto("a.jpg");
  auto *before = widget<BeforeToolbarButton>(ids::before);
  session::ViewportState &viewport = store->session().viewport();

  QTest::mouseClick(before, Qt::LeftButton);
  EXPECT_TRUE(viewport.showBefore());
  QTest::mouseClick(before, Qt::LeftButton);
  EXPECT_FALSE(viewport.showBefore());

  // The split is on during the hold, to show that peeking leaves it alone.
  store->session().toggleSplit();
  const double split = viewport.splitFraction();
  ASSERT_GT(split, 0);
  // Press and release are sent apart, because the hold is only recognised while the event loop
  // runs between them. The 30'000 is a limit, not a fixed wait.
  QTest::mousePress(before, Qt::LeftButton);
  // The hold's timer fires when the machine lets it: a loaded one can take seconds.
  EXPECT_TRUE(vornel::test::runEventLoopUntil([&] { return before->longPressActive(); }, 30'000));
  EXPECT_TRUE(viewport.showBefore());
  // Letting go over a button normally counts as a click, which would toggle Before. After a hold
  // it must only end the peek.
  QTest::mouseRelease(before, Qt::LeftButton);
  EXPECT_FALSE(viewport.showBefore());
  EXPECT_EQ(viewport.splitFraction(), split);
  // One more turn lets the button clear its hold state, and would reveal a toggle that arrives
  // late.
  vornel::test::runEventLoopFor(1);
  EXPECT_FALSE(before->longPressActive());
  EXPECT_FALSE(viewport.showBefore());
}

TEST_F(WorkspaceToolbarTest, SplitAndFlagActOnTheOpenPhoto) {
  openPhoto("a.jpg");
  QTest::mouseClick(widget(ids::split), Qt::LeftButton);
  EXPECT_EQ(store->session().viewport().splitFraction(), 0.5);

  auto *flag = widget<QToolButton>(ids::flag);
  EXPECT_EQ(flag->popupMode(), QToolButton::InstantPopup);
  const QList<QAction *> items = flag->menu()->actions();
  // Stops the test on a wrong count, since the items are read by index below.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "Pick");
  EXPECT_EQ(items[1]->text(), "Reject");
  EXPECT_EQ(items[2]->text(), "Unflag");
  const QString path = *store->session().photoPath();
  // Starts from a rating of 4 and no flag, so that Reject can be seen to change the flag and keep
  // the 4.
  store->cullStore().set(library::PhotoCullState(4, library::CullFlag::none), path);
  // The action is triggered directly, without opening the popup menu.
  items[1]->trigger();
  EXPECT_EQ(store->cullStore().state(path).flag, library::CullFlag::reject);
  EXPECT_EQ(store->cullStore().state(path).rating, 4);
  items[2]->trigger();
  EXPECT_EQ(store->cullStore().state(path).flag, library::CullFlag::none);
}

}  // namespace
}  // namespace vornel::workspace::test
