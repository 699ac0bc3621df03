#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "export/export_naming.h"
#include "export/photo_export.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/session_library.h"

#include <QPromise>
#include <QtConcurrent>

namespace vornel::session {

exporting::ExportOptionsM EditSession::exportOptions() const {
  const SessionLibrary *library = this->library();
  return library ? library->exportOptions() : exporting::ExportOptionsM{};
}

QString EditSession::exportSuggestedFilename() const {
  const exporting::ExportOptionsM options = exportOptions();
  const QString stem = exporting::ExportNaming::stem(photoName_);
  return exporting::ExportNaming::filename(stem.isEmpty() ? QStringLiteral("export") : stem, options.suffix,
                                           options.fileExtension());
}

// The live document with what every render of it sends, so the file shows
// what the canvas shows, uncommitted changes included.
bridge::ExportReq EditSession::makeExportReq(const QString &path, const exporting::ExportOptionsM &options) const {
  bridge::ExportReq request{
      .photoId = photoId_.value_or(QString()),
      .recipe = doc_.recipe,
      .rawWb = rawWhiteBalance(),
      .lensCorrection = lensPayload(),
      .manualDistortion = manualDistortionPayload(),
      .path = path,
      .editState = doc_.editState(),
      .crop = doc_.crop,
      .stamp = doc_.stamp,
  };
  exporting::applyToRequest(options, request);
  return request;
}

QFuture<EditSession::ExportOutcome> EditSession::exportPhoto(const QString &path,
                                                             const std::optional<exporting::ExportOptionsM> &options) {
  if (!photoId_) return QtFuture::makeReadyFuture(ExportOutcome(ExportError::NoPhoto));
  const exporting::ExportOptionsM chosen = options.value_or(exportOptions());
  const bridge::ExportReq request = makeExportReq(path, chosen);
  // A session gone before the answer drops the promise, which cancels the
  // caller's future rather than leaving it waiting.
  auto done = std::make_shared<QPromise<ExportOutcome>>();
  done->start();
  const std::optional<QString> source = photoPath_;
  kit::onAnswer(this, engine_->exportPhoto(request),
                [this, done, source, path, chosen](bridge::EngineResult<bridge::Done> written) {
                  if (!written) {
                    done->addResult(ExportOutcome(written.error()));
                    done->finish();
                    return;
                  }
                  // The metadata step reads and rewrites files, so it runs off the
                  // GUI thread; its failures are logged there and never fail the
                  // export, whose pixels are already written.
                  kit::onAnswer(this, QtConcurrent::run([source, path, chosen] {
                                  exporting::rewriteExportMetadata(source, path, chosen);
                                }),
                                [done] {
                                  done->addResult(ExportOutcome(bridge::Done{}));
                                  done->finish();
                                });
                });
  return done->future();
}

}  // namespace vornel::session
