// The creative LUT: a .cube file chosen by the user, read and parsed off the
// GUI thread, installed while its photo is still open; and clearing it.

#include "bridge/grading_engine.h"
#include "kit/future_result.h"
#include "session/cube_file.h"
#include "session/edit_session.h"
#include "session/session_library.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace vornel::session {

void EditSession::loadCubeLut() {
  if (!cubeFileChooser_) return;
  const std::optional<QString> path = cubeFileChooser_();
  if (!path || path->isEmpty()) return;
  const QString fileName = QFileInfo(*path).fileName();
  const int generation = openGeneration_;
  const std::optional<QString> photo = photoId_;
  QFuture<std::optional<bridge::CreativeLutM>> parsed =
      QtConcurrent::run([engine = engine_, path = *path]() -> std::optional<bridge::CreativeLutM> {
        const std::optional<QByteArray> text = readCubeFileText(path);
        if (!text) return std::nullopt;
        return engine->parseCubeLut(*text);
      });
  kit::onAnswer(this, std::move(parsed), [this, generation, photo, fileName](std::optional<bridge::CreativeLutM> lut) {
    // A LUT chosen for a photo that was closed meanwhile belongs to
    // no document.
    if (generation != openGeneration_ || photo != photoId_) return;
    installCubeLut(std::move(lut), fileName);
  });
}

void EditSession::installCubeLut(std::optional<bridge::CreativeLutM> lut, const QString &fileName) {
  if (!lut) {
    if (SessionLibrary *library = this->library()) {
      library->setStatusMessage(QStringLiteral("Could not parse ") + fileName +
                                QStringLiteral(" (need LUT_3D_SIZE 2\u201364)"));
    }
    return;
  }
  bridge::EditDoc next = doc_;
  next.lut = std::move(lut);
  next.lutName = fileName;
  setDoc(next);
  commit(QStringLiteral("Creative LUT"));
  enqueueRender(false, true);
}

void EditSession::clearLut() {
  bridge::EditDoc next = doc_;
  next.lut.reset();
  next.lutName.reset();
  setDoc(next);
  commit(QStringLiteral("Clear LUT"));
  enqueueRender(false, true);
}

}  // namespace vornel::session
