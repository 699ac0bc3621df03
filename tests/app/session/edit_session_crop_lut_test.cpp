/*
 * Tests the session's crop commands and its loading of creative LUT files, then the file reader on
 * its own. Crop commands change the edit document and end as history steps: the buttons' steps are
 * there at once, while slider writes gather into one that settleCommit waits for. A LUT goes from
 * the chooser's path through the reader to the scripted engine's parse, which answers with
 * `engine->cubeLut`, so that must be set before a load. The result returns through the event loop.
 */
#include "document/crop_fit.h"
#include "session/cube_file.h"
#include "session_fixture.h"
#include "support/fifo_watch.h"

#include "library/photo_reads_at_quit.h"

#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <cmath>

namespace vornel::session::test {
namespace {

class CropLutTest : public SessionFixture {
 protected:
  void settleCommit() {
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  }
  // A reference into the history, to be read before the next step is added.
  const bridge::HistoryStep &lastStep() const { return session.history().back(); }

  // Goes around the crop commands, so a test can start from exactly the crop it names.
  void setCropDirect(const bridge::CropM &crop) {
    bridge::EditDoc doc = session.doc();
    doc.crop = crop;
    session.setDoc(doc);
  }

  // The file closes when it goes out of scope, so its bytes are written by the time the path is
  // used.
  QString writeFile(const QString &name, const QByteArray &bytes) {
    const QString path = files.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // Stands in for the file dialog; nullopt is a cancelled choice.
  void chooseFile(std::optional<QString> path) {
    session.setCubeFileChooser([path] { return path; });
  }

  // Loads through the chooser and waits until the answer came back: a new
  // step or a status line.
  void loadAndSettle() {
    // Both counts are taken before the load. Where an answer is dropped neither changes, so such
    // tests must wait in another way.
    const qsizetype steps = session.history().size();
    const qsizetype statuses = library.statusMessages.size();
    session.loadCubeLut();
    ASSERT_TRUE(vornel::test::runEventLoopUntil(
        [&] { return session.history().size() != steps || library.statusMessages.size() != statuses; }, 30000));
  }

  static bridge::CreativeLutM sampleLut(qint64 size = 2) {
    // Four bytes for each point of the cube: 2 × 2 × 2 × 4 = 32 bytes for size 2, 108 for size 3.
    return bridge::CreativeLutM{.size = size, .data = QByteArray(size * size * size * 4, '\x40'), .amount = 1};
  }

  QTemporaryDir files;
};

// A start crop, the ratio asked for (nullopt is the free choice) and the crop it must lead to.
struct AspectCase {
  const char *name;
  bridge::CropM start;
  std::optional<double> ratio;
  bridge::CropM expected;
};

TEST_F(CropLutTest, AspectFitsInsideTheFrameAroundTheCropsCentre) {
  // On 6000 × 4000 a full-height square is 4000 / 6000 = 2/3 wide, leaving 1/6 on each side;
  // turned, the same holds for the height. The tight crop is 0.4 × 6000 = 2400 pixels wide, so a
  // square needs 2400 / 4000 = 0.6 of the height, and around the centre 0.5 that starts at 0.2. At
  // 5 degrees the factor is 1 / (cos 5° + 1.5 × sin 5°) = 0.887368.
  const AspectCase cases[] = {
      {"ratio of the frame keeps it whole", {}, 1.5, {}},
      {"square on landscape narrows", {}, 1.0, {.x = 1.0 / 6, .y = 0, .w = 2.0 / 3, .h = 1}},
      {"square after a quarter turn shortens",
       {.rotateQuarters = 1},
       1.0,
       {.x = 0, .y = 1.0 / 6, .w = 1, .h = 2.0 / 3, .rotateQuarters = 1}},
      {"free resets the rectangle and keystone only",
       {.x = 0.2, .y = 0.1, .w = 0.5, .h = 0.4, .rotateQuarters = 2, .horizontal = 10, .vertical = -20},
       std::nullopt,
       {.rotateQuarters = 2}},
      {"free on a straightened photo is the largest whole frame on it",
       {.x = 0.2, .y = 0.1, .w = 0.5, .h = 0.4, .angle = 5, .rotateQuarters = 2},
       std::nullopt,
       {.x = 0.056316, .y = 0.056316, .w = 0.887368, .h = 0.887368, .angle = 5, .rotateQuarters = 2}},
      {"a tight crop keeps its width and centre",
       {.x = 0.3, .y = 0.3, .w = 0.4, .h = 0.4},
       1.0,
       {.x = 0.3, .y = 0.2, .w = 0.4, .h = 0.6}},
      {"a ratio that is no number acts as free", {.x = 0.2, .w = 0.5}, 0.0, {}},
  };
  install(photo("A", 6000, 4000));
  for (const AspectCase &c : cases) {
    SCOPED_TRACE(c.name);
    setCropDirect(c.start);
    // Counted after the start crop is set, so only the step of applyAspect can add to it.
    const qsizetype steps = session.history().size();
    session.applyAspect(c.ratio);
    const bridge::CropM &crop = session.doc().crop;
    EXPECT_NEAR(crop.x, c.expected.x, 1e-4);
    EXPECT_NEAR(crop.y, c.expected.y, 1e-4);
    EXPECT_NEAR(crop.w, c.expected.w, 1e-4);
    EXPECT_NEAR(crop.h, c.expected.h, 1e-4);
    EXPECT_EQ(crop.angle, c.expected.angle);
    EXPECT_EQ(crop.rotateQuarters, c.expected.rotateQuarters);
    EXPECT_EQ(crop.horizontal, 0);
    EXPECT_EQ(crop.vertical, 0);
    EXPECT_FALSE(session.hasPendingCommit());
    // The first case ends where it began, so no step is demanded of it.
    if (crop != c.start) {
      ASSERT_EQ(session.history().size(), steps + 1);
      EXPECT_EQ(lastStep().label(), "Crop");
    }
  }
}

TEST_F(CropLutTest, QuarterTurnsWrapAndReturnToTheWholeFrame) {
  install(photo("A"));
  setCropDirect({.x = 0.2, .y = 0.2, .w = 0.3, .h = 0.3, .horizontal = 12});
  session.rotateQuarter(-1);
  // One turn back from 0 wraps to 3. The rectangle goes back to the whole frame while the keystone
  // value stays.
  EXPECT_EQ(session.doc().crop, (bridge::CropM{.rotateQuarters = 3, .horizontal = 12}));
  EXPECT_EQ(lastStep().label(), "Rotate");
  for (int i = 0; i < 4; ++i) session.rotateQuarter(1);
  EXPECT_EQ(session.doc().crop.rotateQuarters, 3);
  // 3 + 6 = 9 quarters, which is two full turns and 1.
  session.rotateQuarter(6);
  EXPECT_EQ(session.doc().crop.rotateQuarters, 1);

  // Straightened, the whole frame would leave the turned photo: the largest
  // frame of its shape on it, the photo lying 6000 × 4000, then standing.
  setCropDirect({.x = 0.2, .y = 0.2, .w = 0.3, .h = 0.3, .angle = -3, .rotateQuarters = 3});
  session.rotateQuarter(1);
  // From 3 the turn wraps to 0, so the photo lies and its shape is 6000 / 4000 = 1.5; one more
  // turn makes it stand, with the inverse.
  EXPECT_EQ(session.doc().crop, bridge::cropStraightened({}, -3, 1.5));
  session.rotateQuarter(1);
  EXPECT_EQ(session.doc().crop, (bridge::cropStraightened({.rotateQuarters = 1}, -3, 4000.0 / 6000)));
}

TEST_F(CropLutTest, SliderAndOverlayCropsAreClampedAndCoalesced) {
  install(photo("A"));
  const qsizetype steps = session.history().size();
  kit::ValueBinding width = session.cropBinding(&bridge::CropM::w);
  width.write(0.5);
  // Below the smallest width: 0.01 is raised to 0.05, and the binding reads back the value that
  // was kept.
  width.write(0.01);
  EXPECT_EQ(session.doc().crop.w, 0.05);
  EXPECT_EQ(width(), 0.05);
  // Each number is brought into range: y is no number and becomes 0, a height of 2 becomes 1, and
  // x = 0.9 moves back to 0.5 so that the width of 0.5 still fits.
  session.setCrop({.x = 0.9, .y = std::nan(""), .w = 0.5, .h = 2});
  EXPECT_EQ(session.doc().crop, (bridge::CropM{.x = 0.5, .y = 0, .w = 0.5, .h = 1}));
  settleCommit();
  // Two slider writes and one overlay crop within the same pending commit make a single step.
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastStep().label(), "Crop");

  session.resetCrop();
  EXPECT_TRUE(session.doc().crop.isIdentity());
  EXPECT_EQ(lastStep().label(), "Reset Crop");
}

// The engine repeats the photo's edge pixels under a frame that leaves it.
TEST_F(CropLutTest, TheCropSlidersKeepAStraightenedFrameOnThePhoto) {
  install(photo("A"));
  kit::ValueBinding angle = session.cropBinding(&bridge::CropM::angle);
  for (const double degrees : {11.0, -11.0, 30.0}) {
    SCOPED_TRACE(degrees);
    angle.write(degrees);
    const bridge::CropM &crop = session.doc().crop;
    EXPECT_EQ(crop.angle, degrees);
    EXPECT_TRUE(bridge::cropFrameInside(crop, 1.5));
    EXPECT_LT(crop.w, 1);
    EXPECT_NEAR(crop.w, crop.h, 1e-9);  // the photo's own shape
  }
  // The frame must grow back to the whole photo; shrinking that piled up over the angles written
  // before would leave it small.
  angle.write(0);
  EXPECT_TRUE(session.doc().crop.isIdentity());

  angle.write(11);
  const bridge::CropM straightened = session.doc().crop;
  struct Case {
    double bridge::CropM::*member;
    double value;
  };
  // Each push drives one value to its limit. On a tilted photo keeping between 0 and 1 is not
  // enough, since a corner can leave the photo before the value reaches its bound.
  const Case pushes[] = {
      {&bridge::CropM::w, 1}, {&bridge::CropM::h, 1}, {&bridge::CropM::x, 1}, {&bridge::CropM::y, 0}};
  for (const Case &push : pushes) {
    // Starts each push from the same frame, so that one does not shrink the room of the next.
    setCropDirect(straightened);
    session.cropBinding(push.member).write(push.value);
    EXPECT_TRUE(bridge::cropFrameInside(session.doc().crop, 1.5));
    EXPECT_EQ(session.doc().crop.angle, 11);
  }
  // Inside, a slider goes where it is set.
  setCropDirect(straightened);
  session.cropBinding(&bridge::CropM::w).write(0.3);
  EXPECT_EQ(session.doc().crop.w, 0.3);
}

TEST_F(CropLutTest, CurveAndStampEditsAreCoalescedStepsAndCurvesAreSynced) {
  library.autoSync = true;
  install(photo("A"));
  bridge::EditDoc doc = session.doc();
  doc.curves.rgb = {{0, 0}, {0.5, 0.6}, {1, 1}};
  // setDoc only changes the document; curvesChanged has to follow it to bring about the step. The
  // two edits merge, and the step holds the later value, 0.7.
  session.setDoc(doc);
  session.curvesChanged();
  doc.curves.rgb[1].y = 0.7;
  session.setDoc(doc);
  session.curvesChanged();
  settleCommit();
  EXPECT_EQ(lastStep().label(), "Tone Curve");
  EXPECT_EQ(lastStep().doc.curves.rgb[1].y, 0.7);
  ASSERT_FALSE(library.broadcasts.isEmpty());
  // The broadcast's second value is true after the curve step; the stamp step below gets false
  // although autoSync is still on.
  EXPECT_TRUE(library.broadcasts.last().second);

  // `doc` still holds the curves set above, so this step changes nothing but the stamp.
  doc.stamp = {.on = true, .text = "2024 5 6"};
  session.setDoc(doc);
  session.stampChanged();
  settleCommit();
  EXPECT_EQ(lastStep().label(), "Date Stamp");
  EXPECT_FALSE(library.broadcasts.last().second);
}

TEST_F(CropLutTest, ChosenCubeBecomesTheLutAndClearingRemovesIt) {
  install(photo("A"));
  // The engine's answer is fixed here, so the file's text only has to pass the reader. The name
  // kept with the LUT is the file name without its folder.
  engine->cubeLut = sampleLut();
  chooseFile(writeFile("Teal Orange.cube", "LUT_3D_SIZE 2\n"));
  loadAndSettle();
  ASSERT_TRUE(session.doc().lut);
  EXPECT_EQ(*session.doc().lut, sampleLut());
  EXPECT_EQ(session.doc().lutName, "Teal Orange.cube");
  EXPECT_EQ(lastStep().label(), "Creative LUT");
  EXPECT_TRUE(library.statusMessages.isEmpty());

  session.clearLut();
  EXPECT_FALSE(session.doc().lut);
  EXPECT_FALSE(session.doc().lutName);
  EXPECT_EQ(lastStep().label(), "Clear LUT");
}

TEST_F(CropLutTest, CancelledChoiceChangesNothing) {
  install(photo("A"));
  engine->cubeLut = sampleLut();
  const qsizetype steps = session.history().size();
  // A choice can be cancelled in two ways, with no value or with a null string; neither may reach
  // the parser.
  for (const std::optional<QString> &answer : {std::optional<QString>{}, std::optional<QString>{QString()}}) {
    chooseFile(answer);
    session.loadCubeLut();
  }
  vornel::test::runEventLoopFor(50);
  EXPECT_EQ(session.history().size(), steps);
  EXPECT_EQ(engine->cubeParses, 0);
  EXPECT_FALSE(session.doc().lut);
}

TEST_F(CropLutTest, RejectedOrUnreadableCubeKeepsThePreviousLutAndSaysWhy) {
  struct Case {
    const char *name;
    QString file;
    QByteArray bytes;
    bool engineRejects;
    QString said;
  };
  const QString needSize = QStringLiteral(" (need LUT_3D_SIZE 2\u201364)");
  const Case cases[] = {
      {"engine rejects the size", "big.cube", "LUT_3D_SIZE 65\n", true, "Could not parse big.cube" + needSize},
      {"not UTF-8", "latin.cube", "TITLE \"caf\xe9\"\nLUT_3D_SIZE 2\n", false, "Could not parse latin.cube" + needSize},
      {"missing file", "gone.cube", {}, false, "Could not read gone.cube (No such file or directory)"},
      {"a pipe named like a LUT", "look.cube", {}, false, "Could not read look.cube (not a regular file)"},
  };
  // A reader that opened the pipe would wait for a writer for ever; the
  // watch plays that writer and tells.
  const vornel::test::FifoWatch pipe(files.filePath("look.cube").toStdString());
  install(photo("A"));
  engine->cubeLut = sampleLut();
  // Loads a LUT first, so that each rejection has one to leave alone.
  chooseFile(writeFile("first.cube", "LUT_3D_SIZE 2\n"));
  loadAndSettle();
  const bridge::EditDoc withLut = session.doc();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Size 3 differs from the LUT in place, so a file that wrongly got through would show as a
    // changed document.
    engine->cubeLut = c.engineRejects ? std::nullopt : std::optional(sampleLut(3));
    // Cases without bytes pass on only the path: writing would create the missing file, or open
    // the pipe.
    chooseFile(c.bytes.isEmpty() ? files.filePath(c.file) : writeFile(c.file, c.bytes));
    const qsizetype steps = session.history().size();
    loadAndSettle();
    ASSERT_FALSE(library.statusMessages.isEmpty());
    EXPECT_EQ(library.statusMessages.last(), c.said);
    EXPECT_EQ(session.doc(), withLut);
    EXPECT_EQ(session.history().size(), steps);
  }
  EXPECT_FALSE(pipe.readerWaited());
}

TEST_F(CropLutTest, LutChosenForAPhotoClosedMeanwhileIsDropped) {
  install(photo("A"));
  engine->cubeLut = sampleLut();
  chooseFile(writeFile("look.cube", "LUT_3D_SIZE 2\n"));
  // The answer comes back through the event loop, which has not run yet.
  session.loadCubeLut();
  install(photo("B"));
  // The parse runs even though its photo is gone. Waiting for it, and then a little longer, gives
  // a wrongly kept answer time to show.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return engine->cubeParses == 1; }, 30000));
  vornel::test::runEventLoopFor(100);
  EXPECT_FALSE(session.doc().lut);
  EXPECT_TRUE(library.statusMessages.isEmpty());
}

// A LUT on a mount that stops answering must not keep the program from
// quitting: its read is among those quitting waits for within a bound.
TEST_F(CropLutTest, ALutStillLoadingIsAmongTheReadsQuittingBoundsItsWaitFor) {
  install(photo("A"));
  engine->cubeLut = sampleLut();
  QSemaphore parsing, release;
  // Runs away from the test's thread, which waits in parsing.acquire meanwhile. It holds the parse
  // until `release`, so the read is surely unfinished when the short wait is tried.
  engine->whileParsingCube = [&] {
    parsing.release();
    release.acquire();
  };
  chooseFile(writeFile("look.cube", "LUT_3D_SIZE 2\n"));
  session.loadCubeLut();
  parsing.acquire();
  EXPECT_FALSE(library::photoReadsEndWithin(std::chrono::milliseconds(10)));
  release.release();
  // Besides proving the end, this wait keeps the two semaphores alive until the parse has let go
  // of them.
  EXPECT_TRUE(library::photoReadsEndWithin(std::chrono::seconds(60)));
}

TEST(CubeFileTest, ReadsStrictUtf8WithinTheCapOnly) {
  QTemporaryDir dir;
  const auto write = [&](const QString &name, const QByteArray &bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  EXPECT_EQ(readCubeFileText(write("ok.cube", "TITLE \"\xc3\xa9t\xc3\xa9\"\n")), "TITLE \"\xc3\xa9t\xc3\xa9\"\n");
  // A leading byte order mark is dropped from the text.
  EXPECT_EQ(readCubeFileText(write("bom.cube", "\xef\xbb\xbfLUT_3D_SIZE 2")), "LUT_3D_SIZE 2");
  // An empty file is read successfully as empty text; only failures give no value.
  EXPECT_EQ(readCubeFileText(write("empty.cube", "")), "");
  // Four ways of not being UTF-8: bytes that never occur in it, a sequence cut off at the end of
  // the file, a slash written in two bytes instead of one, and a surrogate, U+D800.
  EXPECT_FALSE(readCubeFileText(write("bad.cube", "LUT \xff\xfe")));
  EXPECT_FALSE(readCubeFileText(write("cut.cube", "LUT \xc3")));
  EXPECT_FALSE(readCubeFileText(write("overlong.cube", "LUT \xc0\xaf")));
  EXPECT_FALSE(readCubeFileText(write("surrogate.cube", "LUT \xed\xa0\x80")));
  EXPECT_FALSE(readCubeFileText(dir.filePath("missing.cube")));
  // A folder is no file to read from either.
  EXPECT_FALSE(readCubeFileText(dir.path()));

  // A pipe named like a LUT is refused at once, saying why.
  const vornel::test::FifoWatch pipe(dir.filePath("pipe.cube").toStdString());
  QString unreadable;
  // The second argument receives the reason; the calls above do without it.
  EXPECT_FALSE(readCubeFileText(QString::fromStdString(pipe.path().string()), &unreadable));
  EXPECT_EQ(unreadable, "not a regular file");
  EXPECT_FALSE(pipe.readerWaited());

  // Sparse: one byte past the cap costs no disk space.
  QFile large(dir.filePath("large.cube"));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly));
  ASSERT_TRUE(large.resize(maxCubeFileBytes + 1));
  large.close();
  EXPECT_FALSE(readCubeFileText(large.fileName()));
}

}  // namespace
}  // namespace vornel::session::test
