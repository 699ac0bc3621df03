// The creative LUT: a .cube file chosen by the user, read and parsed off the
// GUI thread, installed while its photo is still open; and clearing it.

#include "bridge/grading_engine.h"
#include "kit/file_reading_pool.h"
#include "kit/future_result.h"
#include "session/cube_file.h"
#include "session/edit_session.h"
#include "session/session_library.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace vornel::session {

namespace {

// A chosen .cube file as parsed, or why it could not be read.
struct LoadedLut {
  std::optional<bridge::CreativeLutM> lut;
  QString unreadable;
};

}  // namespace

void EditSession::loadCubeLut() {
  if (!cubeFileChooser_) return;
  const std::optional<QString> path = cubeFileChooser_();
  if (!path || path->isEmpty()) return;
  const QString fileName = QFileInfo(*path).fileName();
  const int generation = openGeneration_;
  const std::optional<QString> photo = photoId_;
  // Read among the reads quitting does not wait for without limit: the file
  // may sit on a mount that never answers. The engine is held only while it
  // parses, so the read keeps no engine alive past the application.
  QFuture<LoadedLut> loaded =
      QtConcurrent::run(kit::fileReadingPool(), [engine = std::weak_ptr<bridge::GradingEngine>(engine_), path = *path] {
        LoadedLut loaded;
        const std::optional<QByteArray> text = readCubeFileText(path, &loaded.unreadable);
        if (text) {
          if (const std::shared_ptr<bridge::GradingEngine> parser = engine.lock())
            loaded.lut = parser->parseCubeLut(*text);
        }
        return loaded;
      });
  kit::onAnswer(this, std::move(loaded), [this, generation, photo, fileName](LoadedLut loaded) {
    // A LUT chosen for a photo that was closed meanwhile belongs to
    // no document.
    if (generation != openGeneration_ || photo != photoId_) return;
    if (!loaded.unreadable.isEmpty()) {
      if (SessionLibrary *library = this->library())
        library->setStatusMessage(QStringLiteral("Could not read ") + fileName + QStringLiteral(" (") +
                                  loaded.unreadable + u')');
      return;
    }
    installCubeLut(std::move(loaded.lut), fileName);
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
