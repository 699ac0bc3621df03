// The inspector panel offscreen on the mock engine with a small contract:
// its states, the remembered folds with Show Only and Expand All, markers
// kept in place, the resets, the bodies made only while open, tool panels
// and reveal.

#include "develop/views/inspector_panel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "bridge/mock_engine.h"
#include "develop/inspector_geometry.h"
#include "develop/section_folds.h"
#include "develop/views/color_section_content.h"
#include "develop/views/treatment_control.h"
#include "develop/views/curve_editor_view.h"
#include "develop/views/inspector_hint.h"
#include "develop/views/inspector_section_view.h"
#include "develop/views/lazy_body.h"
#include "develop/views/panel_unavailable_state.h"
#include "develop/views/white_balance_controls.h"
#include "develop_test_app.h"
#include "fake_library.h"
#include "inspector_test_contract.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/segmented_well.h"
#include "kit/views/bordered_button.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"

namespace vornel::develop {
namespace {

using bridge::EditorDestination;
using Kind = InspectorSectionKind;
using shell::AppDefaults;
namespace Keys = shell::AppStorageKeys;

// Titles that double as storage keys for the folds. A section's group name can differ: "Optics"
// has the header "grp-Lens", and it is absent from the list for the JPEG used here.
const QStringList topLevel{"Scope", "Light", "Color", "Effects", "Detail", "Optics", "Creative LUT", "Date Stamp"};
const QStringList nestedTitles{"Tone Curve", "Color Mix", "Grading", "Calibration"};

// Starts each test with no stored folds, no photo and no contract, in a panel 400 pixels high. A
// test calls open() to get sections, finds them by storage key and acts on their headers or
// context menus. It then calls settle() before it looks at widgets that may have been rebuilt.
class InspectorPanelTest : public ::testing::Test {
 protected:
  InspectorPanelTest() {
    session.bind(&library);
    // The store outlives a single test, so folds left by an earlier one would change which
    // sections start open.
    for (const QString &title : topLevel + nestedTitles) store().remove(Keys::sectionExpanded(title));
    panel = std::make_unique<InspectorPanel>(session);
    panel->resize(260, 400);
    panel->show();
    settle();
  }

  static AppDefaults &store() { return AppDefaults::store(); }
  // Runs the event loop, then flushes deferred deletions. Widgets dropped with deleteLater are
  // then really gone, so findChild and QPointer checks don't meet old ones.
  static void settle() {
    vornel::test::runEventLoopFor(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Keeps a fold that was not written apart from one stored as false, which a plain toBool() would
  // merge.
  static std::optional<bool> stored(const QString &title) {
    const QVariant value = store().value(Keys::sectionExpanded(title));
    if (!value.isValid()) return std::nullopt;
    return value.toBool();
  }

  void open(bool isRaw = false) {
    const QString path = library.folder.filePath(isRaw ? "a.dng" : "a.jpg");
    bridge::PhotoMeta meta = session.engine().open(path).result().value();
    // The raw flag is set by hand on what the mock engine returns, so a test can choose either
    // kind of photo.
    meta.isRaw = isRaw;
    session.beginOpen(path);
    session.loadPhoto(meta, path, {});
    // The contract is set after the photo has loaded and then announced, since assigning the field
    // does not tell the panel by itself.
    library.contractValue = test::smallInspectorContract();
    panel->contractChanged();
    settle();
  }

  // Gives null when the section is not in the current list, as with "Optics" for a JPEG.
  InspectorSectionView *section(const QString &storageKey) const {
    for (InspectorSectionView *view : panel->sectionViews())
      if (view->section().storageKey == storageKey) return view;
    return nullptr;
  }
  QStringList openSections() const {
    QStringList open;
    for (InspectorSectionView *view : panel->sectionViews())
      if (view->body()->isOpen()) open.append(view->section().storageKey);
    return open;
  }
  // Makes a new menu from the header and triggers the item with exactly this text. A missing item
  // is recorded as a failure, but the test goes on.
  static void trigger(InspectorSectionView *view, const QString &text) {
    const std::unique_ptr<QMenu> menu = view->headerButton()->makeContextMenu();
    for (QAction *action : menu->actions())
      if (action->text() == text) return action->trigger();
    ADD_FAILURE() << "no menu item " << text.toStdString();
  }

  // Declared first because members are built in order: the application must exist before the
  // session and the panel's widgets are made.
  const bool application = (test::ensureDevelopApplication(), true);
  session::test::FakeLibrary library;
  session::EditSession session{std::make_shared<bridge::MockEngine>(), {}};
  // Declared last, so it is destroyed first, while the session and library it works on are still
  // alive.
  std::unique_ptr<InspectorPanel> panel;
};

TEST_F(InspectorPanelTest, NoPhotoLoadingAndSections) {
  library.contractValue = test::smallInspectorContract();
  panel->contractChanged();
  settle();
  // The contract is already there, so the missing photo alone decides this state.
  EXPECT_EQ(panel->editState(), InspectorPanel::EditState::NoPhoto);
  auto *empty = panel->content()->findChild<PanelUnavailableState *>();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->titleLabel()->text(), "No adjustments");
  EXPECT_EQ(empty->messageLabel()->text(), "Open a photo to begin editing.");
  EXPECT_EQ(empty->systemImage(), "slider.horizontal.3");

  // Takes the contract away before the photo opens, which leaves the panel with a photo but
  // nothing to build sections from.
  library.contractValue.reset();
  const QString path = library.folder.filePath("a.jpg");
  session.beginOpen(path);
  session.loadPhoto(session.engine().open(path).result().value(), path, {});
  settle();
  EXPECT_EQ(panel->editState(), InspectorPanel::EditState::Loading);
  auto *hint = panel->content()->findChild<InspectorHint *>();
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text(), QString::fromUtf8("Loading adjustments\u2026"));

  library.contractValue = test::smallInspectorContract();
  panel->contractChanged();
  settle();
  EXPECT_EQ(panel->editState(), InspectorPanel::EditState::Sections);
  QStringList keys;
  for (InspectorSectionView *view : panel->sectionViews()) keys.append(view->header()->objectName());
  EXPECT_EQ(keys, QStringList({"grp-Scope", "grp-Light", "grp-Color", "grp-Effects", "grp-Detail", "grp-Creative LUT",
                               "grp-Date Stamp"}));
}

TEST_F(InspectorPanelTest, ToolsShowTheirPanelWithoutAPhoto) {
  int made = 0;
  // The factory counts its calls. Visiting three tools must leave the count at 1, from Masks,
  // while Crop and Heal show the tool panel with no factory set here.
  panel->setToolPanel(EditorDestination::Masks, [&made] {
    ++made;
    return new QLabel("masks");
  });
  for (const EditorDestination destination :
       {EditorDestination::Crop, EditorDestination::Masks, EditorDestination::Heal}) {
    session.go(destination);
    settle();
    EXPECT_EQ(panel->content()->objectName(), "develop.inspector.toolPanel");
    EXPECT_FALSE(panel->content()->findChild<PanelUnavailableState *>());
  }
  EXPECT_EQ(made, 1);
  session.go(EditorDestination::Edit);
  settle();
  EXPECT_TRUE(panel->content()->findChild<PanelUnavailableState *>());
}

TEST_F(InspectorPanelTest, TheToneCurveEditorAndItsWholeReadoutFitEveryInspectorWidth) {
  // Stored before open(), so the curve editor is already built when the sections first appear.
  store().setValue(Keys::sectionExpanded("Tone Curve"), true);
  open();
  struct Case {
    double width;
    bool readoutBesideTheButtons;
  };
  for (const Case c : {Case{InspectorGeometry::minWidth, false}, Case{InspectorGeometry::defaultWidth, false},
                       Case{InspectorGeometry::maxWidth, true}}) {
    SCOPED_TRACE(c.width);
    panel->resize(int(c.width), 900);
    settle();
    auto *editor = panel->content()->findChild<CurveEditorView *>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->isVisible());
    const QWidget *viewport = panel->scrollArea()->viewport();
    EXPECT_LE(panel->content()->width(), viewport->width());
    // The editor's right edge in viewport coordinates. Its width alone would not show an editor
    // that is pushed sideways and cut off.
    EXPECT_LE(editor->mapTo(viewport, QPoint(editor->width(), 0)).x(), viewport->width());

    // The widest point's text, whole, apart from the buttons and inside the editor.
    const QLabel *readout = editor->readout();
    // Measures the longest text in the label's own font, so the check holds whichever font the
    // platform supplies.
    EXPECT_GE(readout->width(), QFontMetricsF(readout->font()).horizontalAdvance("IN 255 → OUT 255"));
    EXPECT_TRUE(editor->rect().contains(readout->geometry()));
    for (const QWidget *button : {editor->targetToggle(), editor->resetButton()}) {
      EXPECT_FALSE(readout->geometry().intersects(button->geometry()));
      EXPECT_TRUE(editor->rect().contains(button->geometry()));
    }
    // The readout counts as beside the buttons when its top lies above their bottom edge. That is
    // expected at the maximum width; at the other two it sits on a row below them.
    EXPECT_EQ(readout->geometry().top() < editor->resetButton()->geometry().bottom(), c.readoutBesideTheButtons);
    EXPECT_LT(readout->geometry().bottom(), editor->channelPicker()->geometry().top());
  }
}

// The header's scrim is light, so a pinned header shows only itself when
// nothing of the controls scrolling beneath it is drawn there: its band looks
// as it does at the same place with nothing under it.
TEST_F(InspectorPanelTest, APinnedHeaderShowsNothingOfTheControlsBeneathIt) {
  store().setValue(Keys::sectionExpanded("Tone Curve"), true);
  open();
  // A low panel leaves room to scroll, which pinning depends on.
  panel->resize(int(InspectorGeometry::defaultWidth), 300);
  settle();
  const auto colorBody = [this] { return section("Color")->body(); };
  const struct {
    QString section;
    std::function<QWidget *()> beneath;
  } cases[] = {
      {"Light", [this] { return panel->content()->findChild<CurveEditorView *>()->presetButtons().value(0); }},
      {"Color", [&] { return colorBody()->findChild<WhiteBalanceControls *>()->eyedropper(); }},
      {"Color", [&] { return static_cast<QWidget *>(colorBody()->findChild<ColorSectionContent *>()->treatment()); }},
  };
  QScrollBar *bar = panel->scrollArea()->verticalScrollBar();
  for (const auto &c : cases) {
    InspectorSectionView *view = section(c.section);
    QWidget *header = view->header();
    // Puts the section's top at the top of the viewport, where the header sits in its natural
    // place with no control beneath it. That picture is the reference.
    bar->setValue(view->y());
    settle();
    // A scroll bar clamps its value, so this makes sure the position was really reached.
    ASSERT_EQ(bar->value(), view->y()) << c.section.toStdString();
    const QRect band(header->mapTo(panel.get(), QPoint()), header->size());
    const QImage alone = panel->grab(band).toImage();

    QWidget *control = c.beneath();
    ASSERT_TRUE(control && control->isVisible()) << c.section.toStdString();
    // Brings the control's centre under the middle of the header. With a centre at 500 and a
    // header 30 high, the bar goes to 485.
    bar->setValue(control->mapTo(panel->content(), control->rect().center()).y() - header->height() / 2);
    settle();
    // A header above 0 within its section has moved down to stay in view. Without this the
    // comparison could pass on a header that isn't pinned.
    ASSERT_GT(header->y(), 0) << c.section.toStdString() << ": pinned";
    ASSERT_EQ(QRect(header->mapTo(panel.get(), QPoint()), header->size()), band);
    // Confirms that the control really lies behind the band, since otherwise equal pictures would
    // prove nothing.
    ASSERT_TRUE(band.intersects(QRect(control->mapTo(panel.get(), QPoint()), control->size())));
    const QImage pinned = panel->grab(band).toImage();
    // Equal sizes keep the pixel loop below within both images.
    ASSERT_EQ(pinned.size(), alone.size());
    int differing = 0;
    for (int y = 0; y < pinned.height(); ++y)
      for (int x = 0; x < pinned.width(); ++x) differing += pinned.pixel(x, y) != alone.pixel(x, y);
    EXPECT_EQ(differing, 0) << c.section.toStdString() << " over " << control->metaObject()->className();
  }
}

TEST_F(InspectorPanelTest, FreshFoldsAndShowOnlyAndExpandAll) {
  open();
  // With nothing stored, Light and Color are open by default and the nested groups start closed.
  EXPECT_EQ(openSections(), QStringList({"Light", "Color"}));
  ASSERT_TRUE(panel->nestedSection(Kind::ToneCurve));
  EXPECT_FALSE(panel->nestedSection(Kind::ToneCurve)->isExpanded());
  EXPECT_FALSE(panel->nestedSection(Kind::ColorMix)->isExpanded());
  // The closed Scope has no body at all.
  EXPECT_FALSE(section("Scope")->body()->content());

  store().setValue(Keys::sectionExpanded("Tone Curve"), true);
  int changes = 0;
  // Connected after the store is written above, so it counts what the menu does: the folds change
  // together with one signal, not one for each section.
  QObject::connect(&panel->folds(), &SectionFolds::changed, [&changes] { ++changes; });
  trigger(section("Light"), "Show Only Light");
  EXPECT_EQ(changes, 1);
  // The fold is written for each top-level title, including "Optics", which this photo doesn't
  // show.
  for (const QString &title : topLevel) EXPECT_EQ(stored(title), title == "Light") << title.toStdString();
  EXPECT_EQ(openSections(), QStringList({"Light"}));
  trigger(section("Detail"), "Expand All");
  for (const QString &title : topLevel) EXPECT_EQ(stored(title), true) << title.toStdString();
  // The menu leaves nested folds alone: Tone Curve keeps the value stored earlier and Color Mix
  // still has none.
  EXPECT_EQ(stored("Tone Curve"), true);
  EXPECT_EQ(stored("Color Mix"), std::nullopt);
  EXPECT_EQ(openSections(),
            QStringList({"Scope", "Light", "Color", "Effects", "Detail", "Creative LUT", "Date Stamp"}));
}

TEST_F(InspectorPanelTest, BodiesExistOnlyWhileOpen) {
  open();
  // A QPointer turns null when its widget is destroyed, which tells a deleted body from one that
  // is merely hidden.
  QPointer<WhiteBalanceControls> controls = section("Color")->body()->findChild<WhiteBalanceControls *>();
  ASSERT_TRUE(controls);
  QTest::mouseClick(section("Color")->headerButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(stored("Color"), false);
  EXPECT_FALSE(controls);
  QTest::mouseClick(section("Color")->headerButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(section("Color")->body()->findChild<WhiteBalanceControls *>());
}

TEST_F(InspectorPanelTest, FoldsMoveWithTheSurfaceMotionUnlessReduced) {
  open();
  // Switched on after open(), so the first build of the sections is not part of the motion under
  // test. The flag goes back to true further down.
  store().setValue(Keys::reduceMotion, false);
  // A body carries a graphics effect while it is folding, which serves here as the sign of a
  // running motion.
  const auto folding = [](InspectorSectionView *view) { return view->body()->graphicsEffect() != nullptr; };
  QPointer<WhiteBalanceControls> controls = section("Color")->body()->findChild<WhiteBalanceControls *>();
  ASSERT_TRUE(controls);
  trigger(section("Light"), "Show Only Light");
  // Color folds away with its controls still drawn; then they go.
  EXPECT_TRUE(folding(section("Color")));
  // Checked without running the event loop: the controls must outlive the click and go when the
  // fold ends.
  EXPECT_TRUE(controls);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !controls; }, 30000));
  EXPECT_TRUE(section("Color")->body()->isHidden());
  EXPECT_FALSE(folding(section("Color")));
  EXPECT_EQ(openSections(), QStringList({"Light"}));

  trigger(section("Detail"), "Expand All");
  InspectorSectionView *scope = section("Scope");
  EXPECT_TRUE(folding(scope));
  EXPECT_TRUE(scope->body()->content());
  // The opening body is held below its full height by a maximum that is lifted at the end.
  // QWIDGETSIZE_MAX is Qt's value for no limit, so a limit left behind would cut off content that
  // grows later.
  EXPECT_LT(scope->body()->maximumHeight(), scope->body()->sizeHint().height());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !folding(scope) && !folding(section("Date Stamp")); }, 30000));
  EXPECT_EQ(scope->body()->maximumHeight(), QWIDGETSIZE_MAX);

  // A header click folds at once under Reduce Motion.
  store().setValue(Keys::reduceMotion, true);
  // There is no settle() after this click, so the body must be hidden and its content dropped
  // before the click returns.
  QTest::mouseClick(scope->headerButton(), Qt::LeftButton);
  EXPECT_TRUE(scope->body()->isHidden());
  EXPECT_FALSE(scope->body()->content());
  EXPECT_FALSE(folding(scope));
}

TEST_F(InspectorPanelTest, MarkersFollowTheDocumentWithoutNewWidgets) {
  open();
  InspectorSectionView *light = section("Light");
  EXPECT_FALSE(light->headerButton()->isTouched());
  bridge::EditDoc doc = session.doc();
  doc.recipe["exposure"] = 0.5;
  // A Color Mix value, so it must mark both the nested group and Color, which contains it.
  // Exposure marks Light.
  doc.recipe["hslRedSat"] = 0.3;
  session.setDoc(doc);
  settle();
  // The same pointer as before the edit shows that the marker changed in place. Rebuilding the
  // list for an edit would replace the widgets.
  EXPECT_EQ(section("Light"), light);
  EXPECT_TRUE(light->headerButton()->isTouched());
  EXPECT_TRUE(section("Color")->headerButton()->isTouched());
  EXPECT_TRUE(panel->nestedSection(Kind::ColorMix)->header()->isTouched());
  EXPECT_FALSE(panel->nestedSection(Kind::ToneCurve)->header()->isTouched());
  // A RAW photo changes the list's shape: Optics appears.
  open(true);
  ASSERT_TRUE(section("Optics"));
  EXPECT_EQ(section("Optics")->header()->objectName(), "grp-Lens");
}

TEST_F(InspectorPanelTest, ResetsGoThroughTheSession) {
  open();
  bridge::EditDoc doc = session.doc();
  doc.recipe["exposure"] = 0.5;
  doc.recipe["saturation"] = 0.2;
  doc.recipe["temperature"] = 0.3;
  session.setDoc(doc);
  settle();
  trigger(section("Color"), "Reset Color");
  // A missing key reads as 0 here too, so the check holds whether the reset writes the default or
  // removes the key. The exposure of 0.5 must remain, since it belongs to Light.
  EXPECT_EQ(session.doc().recipe.value("saturation"), 0);
  EXPECT_EQ(session.doc().recipe.value("temperature"), 0);
  EXPECT_EQ(session.doc().recipe.value("exposure"), 0.5);
  ASSERT_TRUE(panel->resetEditButton());
  EXPECT_TRUE(panel->resetEditButton()->toolTip().endsWith("Reset All Settings (Ctrl+Shift+R)."))
      << panel->resetEditButton()->toolTip().toStdString();
  QTest::mouseClick(panel->resetEditButton(), Qt::LeftButton);
  EXPECT_EQ(session.doc().recipe.value("exposure", 0), 0);
  // The last item of Scope's menu is not a reset, unlike Color, whose menu has "Reset Color".
  EXPECT_FALSE(section("Scope")->headerButton()->makeContextMenu()->actions().last()->text().startsWith("Reset"));
}

TEST_F(InspectorPanelTest, RevealScrollsAnExistingGroupToTheTop) {
  open(true);
  // Opens enough sections for the content to outgrow the panel. With no scroll range, each offset
  // below would be 0 and prove nothing.
  trigger(section("Detail"), "Expand All");
  settle();
  QScrollBar *bar = panel->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  // Starts from the top, asks for the group and returns where the bar ends up, so 0 means that the
  // request moved nothing.
  const auto revealed = [&](const QString &group) {
    bar->setValue(0);
    session.viewport().reveal(group);
    settle();
    return bar->value();
  };
  const int opticsTop = section("Optics")->y();
  // A group near the end can't reach the top, because the bar stops at its maximum. With a top of
  // 900 and a maximum of 700, the expected value is 700.
  EXPECT_EQ(revealed("Lens"), std::min(opticsTop, bar->maximum()));
  EXPECT_GT(revealed("Color"), 0);
  // The same group again without a new request does nothing.
  bar->setValue(0);
  // Sends the signal by hand with no new request behind it. Scrolling again here would pull the
  // panel back to a group the user has since left.
  emit session.viewport().revealChanged();
  settle();
  EXPECT_EQ(bar->value(), 0);
  // "Curve" exists only while Light is open; nothing at all in Crop.
  EXPECT_GT(revealed("Curve"), 0);
  // Closing Light removes its body and the curve group within it, so the next request finds no
  // target and the bar stays at 0.
  store().setValue(Keys::sectionExpanded("Light"), false);
  settle();
  EXPECT_EQ(revealed("Curve"), 0);
  session.go(EditorDestination::Crop);
  EXPECT_EQ(revealed("Lens"), 0);
}

}  // namespace
}  // namespace vornel::develop
