// The comparisons as the canvas draws them while the session reads back: a
// scripted engine answers the edited image in blue, the unedited one in red
// and a reference photo in green, and the grabbed canvas must show each
// where the comparison puts it.

#include "bridge/engine_replies.h"
#include "document/revision.h"
#include "develop/readback_arrangement.h"
#include "develop/views/metal_canvas_view.h"
#include "develop_test_app.h"
#include "fake_library.h"
#include "qt_event_loop.h"
#include "scripted_engine.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/viewport_state.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

namespace vornel::develop {
namespace {

using namespace bridge;
using session::test::HeldCall;

const QColor after(20, 20, 230);
const QColor before(230, 20, 20);
const QColor reference(20, 200, 20);

// One colour all over, at the photo's 3:2.
void answerIn(const HeldCall<RenderReq, GradedBuffer> &call, const QColor &colour) {
  constexpr qint64 width = 60, height = 40;
  QByteArray pixels;
  pixels.reserve(4 * width * height);
  for (qint64 i = 0; i < width * height; ++i) {
    pixels.append(char(colour.red()));
    pixels.append(char(colour.green()));
    pixels.append(char(colour.blue()));
    pixels.append(char(255));
  }
  call.answer(GradedBuffer{
      .revision = wrappedRevision(call.request.revision), .width = width, .height = height, .rgbaData = pixels});
}

bool near(const QColor &a, const QColor &b) {
  return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
         std::abs(a.blue() - b.blue()) <= 12;
}

class ComparisonCanvasTest : public ::testing::Test {
 protected:
  ComparisonCanvasTest() {
    session.bind(&library);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    canvas = new MetalCanvasView(session, &window);
    layout->addWidget(canvas);
    window.resize(400, 300);
    window.show();
    // The surface attach is never answered: the session reads back.
    const QString path = library.folder.filePath(QStringLiteral("a.jpg"));
    session.beginOpen(path);
    session.loadPhoto(
        PhotoMeta{.id = QStringLiteral("ffi-1"), .name = QStringLiteral("a.jpg"), .width = 600, .height = 400}, path,
        {});
    settle();
  }

  // Answers every read-back asked for so far and those it leads to: the
  // reference photo's in green, the unedited photo's (revision 0, no edit
  // state) in red, the rest in blue.
  void settle() {
    for (int round = 0; round < 50; ++round) {
      vornel::test::runEventLoopFor(10);
      if (answered_ == engine->readbacks.size()) break;
      for (; answered_ < engine->readbacks.size(); ++answered_) {
        const auto call = engine->readbacks[answered_];
        if (call.request.photoId == QStringLiteral("ffi-2"))
          answerIn(call, reference);
        else if (call.request.revision == 0 && !call.request.editState)
          answerIn(call, before);
        else
          answerIn(call, after);
      }
    }
    vornel::test::runEventLoopFor(10);
  }

  // The colour drawn at a share of the displayed photo's width, mid-height.
  QColor shownAcross(double share) const {
    const QRectF photo = readbackImageRect(QSizeF(600, 400), QSizeF(canvas->size()), session.displayInset(), 0, {});
    const QImage shot = canvas->grab().toImage();
    return shot.pixelColor(QPointF(photo.left() + share * photo.width(), photo.center().y()).toPoint());
  }

  const bool application = (test::ensureDevelopApplication(), true);
  std::shared_ptr<session::test::ScriptedEngine> engine = std::make_shared<session::test::ScriptedEngine>();
  session::test::FakeLibrary library;
  session::EditSession session{engine, {}};
  QWidget window;
  MetalCanvasView *canvas = nullptr;
  qsizetype answered_ = 0;
};

TEST_F(ComparisonCanvasTest, SplitBeforeAndReferenceShowTheirImagesWhereTheComparisonPutsThem) {
  ASSERT_TRUE(session.usingReadback());
  EXPECT_TRUE(near(shownAcross(0.25), after));

  session.toggleSplit();
  settle();
  ASSERT_TRUE(session.beforePreviewImage());
  EXPECT_TRUE(near(shownAcross(0.25), before)) << shownAcross(0.25).name().toStdString();
  EXPECT_TRUE(near(shownAcross(0.75), after)) << shownAcross(0.75).name().toStdString();

  session.toggleBeforeAfter();
  settle();
  ASSERT_TRUE(session.viewport().showBefore());
  for (const double share : {0.1, 0.5, 0.9}) EXPECT_TRUE(near(shownAcross(share), before)) << share;
  session.toggleBeforeAfter();
  if (session.viewport().splitFraction() < 0) session.toggleSplit();
  settle();

  session.setReference(library.folder.filePath(QStringLiteral("b.jpg")));
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !engine->opens.isEmpty(); }, 30000));
  engine->opens.last().answer(
      PhotoMeta{.id = QStringLiteral("ffi-2"), .name = QStringLiteral("b.jpg"), .width = 600, .height = 400});
  settle();
  ASSERT_TRUE(session.referenceCompareActive());
  EXPECT_TRUE(near(shownAcross(0.25), reference)) << shownAcross(0.25).name().toStdString();
  EXPECT_TRUE(near(shownAcross(0.75), after)) << shownAcross(0.75).name().toStdString();
}

}  // namespace
}  // namespace vornel::develop
