// The Creative LUT, Date Stamp, Optics and Crop bodies over the edit
// session on the mock engine's 6000 × 4000 photo.

#include "develop/views/crop_panel.h"
#include "develop/views/lens_controls.h"
#include "develop/views/lut_controls.h"
#include "develop/views/stamp_controls.h"
#include "inspector_fixture.h"
#include "kit/views/bordered_button.h"
#include "kit/views/buttons.h"
#include "kit/views/param_slider.h"
#include "kit/views/slider_track.h"
#include "qt_event_loop.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace vornel::develop {
namespace {

// Adds the session changes the bodies have to follow. They go through the session and not through
// a widget, so a test sees whether a body redraws itself from the document.
class ToolBodiesTest : public test::InspectorFixture {
 protected:
  // Loads a LUT the way an outside action would: the document is copied, changed, set back and
  // then committed.
  void loadLut(const QString &name, double amount) {
    bridge::EditDoc doc = session.doc();
    doc.lut = bridge::CreativeLutM{.size = 2, .data = QByteArray(32, '\x40'), .amount = amount};
    doc.lutName = name;
    session.setDoc(doc);
    // The commit makes the load a step of its own, so an undo of a later step returns to a
    // document that still has the LUT.
    session.commit(QStringLiteral("Creative LUT"));
  }
  // Replaces the whole crop: members not named in the argument go back to their defaults. No step
  // is recorded, as there is no commit.
  void setCrop(const bridge::CropM &crop) {
    bridge::EditDoc doc = session.doc();
    doc.crop = crop;
    session.setDoc(doc);
  }
  // Reopens the mock photo with this lens match.
  void reopenWithLens(const bridge::LensCorrectionMetaM &lens) {
    // The path names a .jpg, so the RAW flag and the lens match are written over what the engine
    // reported. result() blocks until the open has finished. The session is told of the path by
    // beginOpen before loadPhoto hands it the photo under the same path.
    const QString path = library.folder.filePath(QStringLiteral("photo.jpg"));
    bridge::PhotoMeta meta = engine->open(path).result().value();
    meta.isRaw = true;
    meta.lensCorrection = lens;
    session.beginOpen(path);
    session.loadPhoto(meta, path, {});
  }
};

// Drives the body from both sides: a load through the session, then the body's own reset and clear
// buttons, then an undo. Each time the texts and the visible widgets must match the document.
TEST_F(ToolBodiesTest, LutBodyFollowsLoadClearAndUndo) {
  auto *body = new LutControls(session);
  show(body);
  EXPECT_EQ(body->loadButton()->text(), "Load .cube\u2026");
  // isVisibleTo(body) asks whether the button would show if the body did, so the answer does not
  // depend on the state of the window.
  EXPECT_FALSE(body->clearButton()->isVisibleTo(body));
  EXPECT_EQ(body->nameLine()->text(), "No LUT loaded");
  EXPECT_FALSE(body->amount()->isVisibleTo(body));

  loadLut(QStringLiteral("Film Look.cube"), 0.6);
  EXPECT_EQ(body->loadButton()->text(), "Replace\u2026");
  EXPECT_TRUE(body->clearButton()->isVisibleTo(body));
  EXPECT_EQ(body->nameLine()->text(), "Film Look.cube");
  ASSERT_TRUE(body->amount()->isVisibleTo(body));
  EXPECT_EQ(body->amount()->value(), 0.6);

  body->amount()->resetButton()->click();
  // The reset goes to the full amount 1.0, not back to the 0.6 the LUT was loaded with.
  EXPECT_EQ(session.doc().lut->amount, 1.0);
  // A slider's change reaches the history only after a pause, so the pending commit is settled
  // before the label is read. The clear button below records its step at once and needs no
  // settling.
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "LUT Amount");

  body->clearButton()->click();
  EXPECT_EQ(stepLabels().last(), "Clear LUT");
  EXPECT_EQ(body->loadButton()->text(), "Load .cube\u2026");
  EXPECT_EQ(body->nameLine()->text(), "No LUT loaded");
  EXPECT_FALSE(body->amount()->isVisibleTo(body));
  // Only the clearing is undone. The document before it still has the LUT, so name and amount
  // slider come back together.
  session.undo();
  EXPECT_EQ(body->nameLine()->text(), "Film Look.cube");
  EXPECT_TRUE(body->amount()->isVisibleTo(body));
}

// Text typed with the stamp off goes into the document but makes no step, since it changes nothing
// in the picture. With the stamp on, the same typing does make one.
TEST_F(ToolBodiesTest, StampTextIsAStepOnlyWhileTheStampIsOn) {
  auto *body = new StampControls(session);
  show(body);
  EXPECT_EQ(body->toggle()->text(), "Burn date stamp");
  EXPECT_EQ(body->field()->placeholderText(), "YYYY M D");
  // The size is tested first, so first() is never called on an empty list.
  EXPECT_TRUE(body->findChildren<QLabel *>().size() == 1 &&
              body->findChildren<QLabel *>().first()->text() == StampControls::footnote);
  // The baseline for the typing below: the history must still have this length after the text was
  // entered with the stamp off.
  const qsizetype steps = session.history().size();

  QTest::keyClicks(body->field(), "2024 5 6");
  EXPECT_EQ(session.doc().stamp.text, "2024 5 6");
  EXPECT_FALSE(session.hasPendingCommit());
  // Settling although nothing is pending gives a wrongly scheduled step the chance to appear
  // before the history is counted.
  settleHistory();
  EXPECT_EQ(session.history().size(), steps);

  body->toggle()->click();
  EXPECT_TRUE(session.doc().stamp.on);
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "Date Stamp");
  const qsizetype afterOn = session.history().size();
  // Clearing the field and typing eight characters are nine edits within one pause, so together
  // they must add exactly one step.
  body->field()->clear();
  QTest::keyClicks(body->field(), "1999 1 2");
  EXPECT_TRUE(session.hasPendingCommit());
  settleHistory();
  EXPECT_EQ(session.history().size(), afterOn + 1);
  EXPECT_EQ(session.history().last().doc.stamp.text, "1999 1 2");

  // The document drives the body: undo shows the earlier text.
  session.undo();
  // The text typed while the stamp was off had no step of its own, but it was in the document when
  // switching on was recorded. One undo therefore returns to it and not to an empty field.
  EXPECT_EQ(body->field()->text(), "2024 5 6");
}

// A wrapping label needs more height as it gets narrower. The test shows each body at several
// widths and compares the height its labels got with the height their text needs there.
TEST_F(ToolBodiesTest, NotesGetTheHeightOfEveryLineTheyWrapTo) {
  QTemporaryDir settingsDir;
  shell::AppDefaults settings(settingsDir.filePath(QStringLiteral("settings.json")));
  struct Case {
    const char *body;
    // A factory and not a finished widget: the lens cases must reopen the photo right before their
    // body is built, or each body would be built on the match of the last case.
    std::function<QWidget *()> make;
  };
  const Case cases[] = {
      {"Date Stamp", [this] { return new StampControls(session); }},
      {"Optics without a lens",
       [&] {
         reopenWithLens({.status = "noMetadata"});
         // The null callback takes the place of the confirmation; no control is operated in this
         // test, so nothing comes to ask for it.
         return new LensControls(session, settings, nullptr);
       }},
      {"Optics with candidates",
       [&] {
         reopenWithLens({.status = "ambiguous", .candidates = QList<QString>{"Lens A", "Lens B"}});
         return new LensControls(session, settings, nullptr);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    show(c.make());
    // From a roomy window down to the inspector's narrowest width.
    for (const int width : {300, 208, 180}) {
      SCOPED_TRACE(width);
      window->resize(width, 900);
      // The new size reaches the labels through layout events, so the event loop runs for a moment
      // before anything is measured.
      vornel::test::runEventLoopFor(10);
      for (const QLabel *note : window->findChildren<QLabel *>()) {
        // Labels on a single line and empty ones have no wrapped height to compare.
        if (!note->wordWrap() || note->text().isEmpty()) continue;
        SCOPED_TRACE(note->text().toStdString());
        // More height than needed is fine, less would cut off the last lines.
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
      }
    }
  }
}

// Follows the panel from an untouched crop through quarter turns and aspect presets to the reset,
// which is enabled only while there is something to reset.
TEST_F(ToolBodiesTest, CropPanelTurnsFitsAndResets) {
  auto *panel = new CropPanel(session);
  show(panel);
  ASSERT_EQ(panel->aspectButtons().size(), 7);
  ASSERT_EQ(panel->sliders().size(), 7);
  EXPECT_FALSE(panel->resetButton()->isEnabled());

  panel->rotateLeft()->click();
  // Quarters are counted clockwise and kept within 0 to 3, so one turn to the left from 0 gives 3
  // and not -1.
  EXPECT_EQ(session.doc().crop.rotateQuarters, 3);
  EXPECT_TRUE(panel->resetButton()->isEnabled());
  // Four turns to the right are a full circle: 3, 0, 1, 2 and 3 again.
  for (int i = 0; i < 4; ++i) panel->rotateRight()->click();
  EXPECT_EQ(session.doc().crop.rotateQuarters, 3);
  // The fifth turn wraps 3 to 0, and with no other change the crop counts as untouched again.
  panel->rotateRight()->click();
  EXPECT_TRUE(session.doc().crop.isIdentity());

  struct Case {
    const char *title;
    qint64 quarters;
    bridge::CropM expected;
  };
  // Worked out for 6000 × 4000. A square takes the full height and 4000 / 6000 = 2/3 of the width,
  // centred at x = 1/6. After a quarter turn the sides swap, so it takes the full width and 2/3 of
  // the height. For 16:9 the full width needs 6000 × 9 / 16 = 3375 rows, 0.84375 of the height,
  // which leaves 0.078125 above and below.
  const Case cases[] = {
      {"1:1", 0, {.x = 1.0 / 6, .y = 0, .w = 2.0 / 3, .h = 1}},
      {"1:1", 1, {.x = 0, .y = 1.0 / 6, .w = 1, .h = 2.0 / 3, .rotateQuarters = 1}},
      {"16:9", 0, {.x = 0, .y = 0.078125, .w = 1, .h = 0.84375}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    // The perspective values are set on purpose, so that the zeros expected below show that
    // choosing an aspect clears them.
    setCrop({.rotateQuarters = c.quarters, .horizontal = 20, .vertical = -5});
    for (kit::BorderedButton *button : panel->aspectButtons())
      if (button->text() == c.title) button->click();
    const bridge::CropM &crop = session.doc().crop;
    EXPECT_NEAR(crop.x, c.expected.x, 1e-9);
    EXPECT_NEAR(crop.y, c.expected.y, 1e-9);
    EXPECT_NEAR(crop.w, c.expected.w, 1e-9);
    EXPECT_NEAR(crop.h, c.expected.h, 1e-9);
    EXPECT_EQ(crop.horizontal, 0);
    EXPECT_EQ(crop.vertical, 0);
  }

  panel->resetButton()->click();
  EXPECT_TRUE(session.doc().crop.isIdentity());
  EXPECT_EQ(stepLabels().last(), "Reset Crop");
  EXPECT_FALSE(panel->resetButton()->isEnabled());
}

// Values typed into the fields are stored after being limited to what a crop can hold, not as they
// were entered.
TEST_F(ToolBodiesTest, CropSlidersStoreTheSanitisedFrame) {
  auto *panel = new CropPanel(session);
  show(panel);
  // Finds the slider by its label at each use; the result is null when no slider carries it, and
  // the callers below use it without a check.
  const auto slider = [panel](const QString &label) {
    for (kit::ParamSlider *each : panel->sliders())
      if (each->label() == label) return each;
    return static_cast<kit::ParamSlider *>(nullptr);
  };
  setCrop({.w = 0.5});
  slider("X")->valueField()->setText("0.9");
  // setText only fills the field. It is the Return key that hands the text over as a value.
  QTest::keyClick(slider("X")->valueField(), Qt::Key_Return);
  // With a width of 0.5 the frame can start at 0.5 at most, as x + w may not exceed 1; 0.9 is
  // pulled back to that.
  EXPECT_EQ(session.doc().crop.x, 0.5);
  slider("Width")->valueField()->setText("0.01");
  QTest::keyClick(slider("Width")->valueField(), Qt::Key_Return);
  // A frame keeps at least 0.05 of the width, so 0.01 is raised to it.
  EXPECT_EQ(session.doc().crop.w, 0.05);
  slider("X")->resetButton()->click();
  EXPECT_EQ(session.doc().crop.x, 0);
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "Crop");
}

// A second session on the same engine that never opens a photo. The panel then holds one label and
// no sliders.
TEST_F(ToolBodiesTest, WithoutAPhotoTheCropPanelOnlyHints) {
  session::EditSession empty(engine, session.defaultRecipe());
  auto *panel = new CropPanel(empty);
  show(panel);
  EXPECT_TRUE(panel->sliders().isEmpty());
  const QList<QLabel *> labels = panel->findChildren<QLabel *>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.first()->text(), "Open a photo to crop.");
}

// Starts on a photo with a matched profile and settings kept in a temporary file. The confirmation
// is replaced by a callback that counts the questions in `asked` and returns `answer`, so no
// dialog opens and a test can check both how often and when it was asked.
class LensControlsTest : public ToolBodiesTest {
 protected:
  LensControlsTest() : settings(std::make_unique<shell::AppDefaults>(settingsDir.filePath("settings.json"))) {
    reopenWithLens(
        {.status = "matched", .lens = QStringLiteral("Test 35mm f/2"), .source = QStringLiteral("dngOpcode")});
  }
  // The callback reads `answer` when it is called, so a test may change the reply after the body
  // was built.
  LensControls *makeBody() {
    auto *body = new LensControls(session, *settings, [this](QWidget *) {
      ++asked;
      return answer;
    });
    show(body);
    return body;
  }
  // The default false makes a key that was never written count as not acknowledged.
  bool acknowledged() const { return settings->truth(shell::AppStorageKeys::lensShiftAcknowledged, false); }

  // Declared before the settings because the constructor builds their path from it. Members are
  // destroyed in reverse order, so the folder also outlives the settings object.
  QTemporaryDir settingsDir;
  std::unique_ptr<shell::AppDefaults> settings;
  int asked = 0;
  bool answer = false;
};

TEST_F(LensControlsTest, AMatchedProfileShowsItsSwitchNameAndSource) {
  LensControls *body = makeBody();
  ASSERT_TRUE(body->profileToggle());
  EXPECT_EQ(body->blockTexts(),
            QStringList({"Enable profile correction", "Test 35mm f/2", "From the file's own embedded profile."}));
  // The same body stays in place while the photo is opened again, so it has to rebuild its blocks
  // from the new match. Several candidates leave no single profile to switch on, hence no switch.
  reopenWithLens({.status = "ambiguous", .candidates = QList<QString>{"A", "B", "C", "D", "E", "F"}});
  EXPECT_FALSE(body->profileToggle());
  EXPECT_EQ(body->blockTexts().size(), 6);
}

// With an untouched crop and no spots, no edit is tied to a place in the picture that the
// correction could shift, so the switch takes effect without a question.
TEST_F(LensControlsTest, WithoutAnchoredGeometryNothingIsAsked) {
  LensControls *body = makeBody();
  body->profileToggle()->click();
  EXPECT_TRUE(session.doc().lensCorrection);
  EXPECT_EQ(asked, 0);
}

TEST_F(LensControlsTest, ACropAsksOnceAndCancelChangesNothing) {
  // A crop is tied to places in the photo, which makes the correction worth a question.
  setCrop({.w = 0.5});
  LensControls *body = makeBody();
  body->profileToggle()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(session.doc().lensCorrection);
  // The click has already flipped the switch by itself, so after a refusal it must be set back to
  // what the document says.
  EXPECT_FALSE(body->profileToggle()->isChecked());
  EXPECT_FALSE(acknowledged());

  answer = true;
  body->profileToggle()->click();
  // A refusal is not remembered: the second click asks again, and only the yes is stored.
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(session.doc().lensCorrection);
  EXPECT_TRUE(acknowledged());
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "Lens Correction On");

  // Off never asks; on again neither, now that it is acknowledged, also for
  // a new settings object on the same file.
  body->profileToggle()->click();
  // The new object is built before the assignment destroys the old one, so the acknowledgement may
  // not depend on being written when the old object goes away.
  settings = std::make_unique<shell::AppDefaults>(settingsDir.filePath("settings.json"));
  LensControls *again = makeBody();
  again->profileToggle()->click();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(session.doc().lensCorrection);
}

// A modal box would end the gesture under way: both ways of dragging the
// value ask only once the button comes up, with the last value.
TEST_F(LensControlsTest, ADistortionDragAsksAtItsEndWithItsLastValue) {
  // One way of dragging the value, written as functions because each pass of the loop builds a new
  // body and so new widgets.
  struct Gesture {
    const char *name;
    // The widget dragged, and where the drag is at each of its steps.
    std::function<QWidget *(kit::ParamSlider &)> surface;
    std::function<QPointF(QWidget &, int step)> at;
  };
  const Gesture gestures[] = {
      {"track", [](kit::ParamSlider &slider) -> QWidget * { return slider.track(); },
       [](QWidget &surface, int step) {
         // The cast holds because the function above returned the slider's track for this gesture.
         // Fraction 0.5 is the value 0, and step 2 lies at 0.56: 0.06 of a range of 200 makes 12.
         auto &track = static_cast<kit::SliderTrack &>(surface);
         return QPointF(track.xForFraction(0.5 + 0.03 * step), track.height() / 2);
       }},
      // The value text scrubs the whole range in 220 points: 13.2 of them
      // make 12.
      {"value text", [](kit::ParamSlider &slider) -> QWidget * { return slider.valueField(); },
       [](QWidget &surface, int step) { return QPointF(5 + 6.6 * step, surface.height() / 2); }},
  };
  for (const Gesture &gesture : gestures) {
    SCOPED_TRACE(gesture.name);
    bridge::EditDoc doc = session.doc();
    // A healed spot has a place in the photo, so a change of the distortion has something to ask
    // about.
    doc.spots = {bridge::SpotHealM{}};
    // The first gesture leaves 12 behind; both must start from 0 for the same travel to end at the
    // same value.
    doc.manualDistortion = 0;
    session.setDoc(doc);
    session.commit();
    // The yes of the gesture before was stored. Without taking it back, the second gesture would
    // never be asked about.
    settings->setValue(shell::AppStorageKeys::lensShiftAcknowledged, false);
    asked = 0;
    answer = true;
    LensControls *body = makeBody();
    QWidget *surface = gesture.surface(*body->distortion());
    QTest::mousePress(surface, Qt::LeftButton, {}, gesture.at(*surface, 0).toPoint());
    for (const int step : {1, 2}) {
      const QPointF point = gesture.at(*surface, step);
      // Built by hand because the QTest mouse calls take whole points: the 13.2 points of the text
      // drag would be rounded and miss 12. The move carries no button of its own but reports the
      // left one as held.
      QMouseEvent move(QEvent::MouseMove, point, surface->mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(surface, &move);
    }
    EXPECT_TRUE(body->distortion()->isDragging());
    EXPECT_EQ(asked, 0) << "not in the middle of the drag";
    // The document keeps the old value while the drag is under way, as the change is not agreed to
    // yet.
    EXPECT_EQ(session.doc().manualDistortion, 0);
    const QPointF end = gesture.at(*surface, 2);
    QMouseEvent release(QEvent::MouseButtonRelease, end, surface->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &release);
    EXPECT_FALSE(body->distortion()->isDragging());
    EXPECT_EQ(asked, 1);
    // One question for the whole gesture, and the value at the release is what gets stored, not
    // the one of step 1.
    EXPECT_EQ(session.doc().manualDistortion, 12);
    settleHistory();
    EXPECT_EQ(session.history().last().label(), "Manual Distortion");
    EXPECT_EQ(session.history().last().detail, "12");
  }
}

// The crop makes a question due and nothing is acknowledged yet, and `answer` is false. Had the
// reset asked, the count would be 1 and the refusal would have kept the 30.
TEST_F(LensControlsTest, ZeroAndTheResetNeverAsk) {
  bridge::EditDoc doc = session.doc();
  doc.manualDistortion = 30;
  doc.crop.w = 0.5;
  session.setDoc(doc);
  LensControls *body = makeBody();
  body->distortion()->resetButton()->click();
  EXPECT_EQ(session.doc().manualDistortion, 0);
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace vornel::develop
