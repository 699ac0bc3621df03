// Masks placed through the mask editor at 800 %, rendered by the real
// engine: a brush dab painted at the pointer and a radial mask's centre
// dragged to it, beside each edge of the photo, change the photo pixel under
// the pointer most. The engine weighs masks between pixel centres, the
// canvas shows pixels edge to edge: the editor must store what the engine
// reads.

#include "develop/mask_overlay_model.h"
#include "engine_session_fixture.h"
#include "picture_edges.h"
#include "session/viewport_state.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdlib>

namespace vornel::develop {
namespace {

using test::PictureEdge;

using MaskEngineTest = session::test::EngineSessionFixture;

std::vector<std::uint8_t> evenGreyPng(QSize size) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(QColor(200, 200, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// The pixel the mask changed most; none where it changed nothing.
std::optional<QPoint> mostChanged(const QImage &before, const QImage &after) {
  std::optional<QPoint> most;
  int largest = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
      const int change = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
      if (change > largest) {
        largest = change;
        most = QPoint(x, y);
      }
    }
  }
  return most;
}

enum class MaskTool { BrushDab, RadialCentre };

// A soft mask falls from its centre, so the pixel nearest the centre the
// engine reads changes most. The radial is 3 pixels across each way: its
// size handles stay clear of the centre handle at 800 %.
void placeAt(MaskTool tool, QPointF pointer, session::EditSession &session, const session::CanvasMap &map) {
  MaskOverlayModel editor(session);
  if (tool == MaskTool::BrushDab) {
    session.addMask(QStringLiteral("brush"));
    session.setBrushSize(0.02);
    session.setBrushSoft(1);
    editor.dragChanged(pointer, pointer, map);
    editor.dragEnded(pointer, map);
  } else {
    session.addMask(QStringLiteral("radial"));
    const QSize photo = map.picture().photoSize();
    session.updateSelectedMask(true, [&](bridge::LocalMaskM &mask) {
      mask.radial.rx = 3.0 / (photo.width() - 1);
      mask.radial.ry = 3.0 / (photo.height() - 1);
      mask.radial.feather = 1;
    });
    const QPointF handle = MaskOverlayModel::radialOnScreen(session.selectedMask()->radial, map).centre;
    editor.dragChanged(handle, handle, map);
    editor.dragChanged(handle, pointer, map);
    editor.dragEnded(pointer, map);
  }
  // Darker, so that nothing clips and every weight shows.
  session.updateSelectedMask(true, [](bridge::LocalMaskM &mask) { mask.delta = {{QStringLiteral("exposure"), -1.5}}; });
}

TEST_F(MaskEngineTest, ABrushDabOrARadialCentreAt800PercentBesideEachEdgeLandsOnThePixelUnderThePointer) {
  const QSize size(203, 157);
  openThroughEngine(session::test::writeSessionFixture("even_grey.png", evenGreyPng(size)));
  session->go(bridge::EditorDestination::Masks);
  const QSizeF canvas(900, 700);
  session->updateCanvasSize(canvas);
  const auto render = [&](const std::optional<bridge::EditStateM> &edits) {
    const bridge::RenderReq request{
        .photoId = *session->photoId(), .recipe = defaults, .editState = edits, .crop = session->shownCrop()};
    const bridge::EngineResult<bridge::GradedBuffer> rendered = engine->renderRaw(request).result();
    EXPECT_TRUE(rendered.ok());
    return rendered.ok() ? session::EditSession::makeImage(rendered.value()) : QImage();
  };

  struct Case {
    const char *name;
    MaskTool tool;
    int quarters;
  };
  const Case cases[] = {
      {"brush", MaskTool::BrushDab, 0},
      {"brush, a quarter turn", MaskTool::BrushDab, 1},
      {"radial", MaskTool::RadialCentre, 0},
      {"radial, three quarter turns", MaskTool::RadialCentre, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // While masking the canvas shows the whole photo, turned.
    session->setCrop(bridge::CropM{.x = 0.1, .y = 0.1, .w = 0.7, .h = 0.7, .rotateQuarters = c.quarters});
    const QImage before = render(std::nullopt);
    ASSERT_EQ(before.size(), session->shownPictureSize());
    const double zoom = 8 / session->viewportFitScale();
    for (const PictureEdge edge : test::pictureEdges) {
      SCOPED_TRACE(int(edge));
      session->viewport().setZoomAndPan(zoom, test::panShowing(edge, QSizeF(before.size()) * 8, canvas));
      const session::CanvasMap map = session->canvasMap(canvas);
      ASSERT_NEAR(map.rect().width(), before.width() * 8, 1e-6);
      for (const QPointF &pointer : test::pointsBeside(edge, map.rect(), 8)) {
        placeAt(c.tool, pointer, *session, map);
        ASSERT_EQ(session->doc().masks.size(), 1);
        EXPECT_EQ(mostChanged(before, render(session->doc().editState())), test::pixelUnder(pointer, map.rect(), 8))
            << "pointer " << pointer.x() << "," << pointer.y();
        session->clearMasks();
      }
    }
  }
}

}  // namespace
}  // namespace vornel::develop
