/*
 * Builds the engine's request for one photo and, once the engine has written the file, has that
 * file's metadata rewritten. exportWithMetadata chains the two: the engine's result either ends
 * the chain as a failure text or starts the metadata step on the thread pool, which reports no
 * failure of its own.
 */
#include "export/photo_export.h"

#include "export/export_metadata.h"
#include "files/write_failure_text.h"

#include <QRegularExpression>
#include <QtConcurrent>

namespace vornel::exporting {

bridge::ExportReq exportRequest(const QString &photoId, const bridge::EditDoc &doc, bool isRaw,
                                const QString &targetPath, const ExportOptionsM &options) {
  bridge::ExportReq request{
      .photoId = photoId,
      .recipe = doc.recipe,
      .rawWb = isRaw ? doc.rawWhiteBalance : std::nullopt,
      .lensCorrection = isRaw && doc.lensCorrection,
      .manualDistortion = isRaw ? doc.manualDistortion : 0,
      .path = targetPath,
      .editState = doc.editState(),
      .crop = doc.crop,
      .stamp = doc.stamp,
  };
  applyToRequest(options, request);
  return request;
}

void rewriteExportMetadata(const std::optional<QString> &sourcePath, const QString &targetPath,
                           const ExportOptionsM &options) {
  if (options.includeMetadata && sourcePath && !sourcePath->isEmpty())
    ExportMetadata::apply(*sourcePath, targetPath, options.includeLocation, options.dpi);
  else
    ExportMetadata::stampResolution(targetPath, options.dpi);
}

QString exportFailureText(const bridge::EngineError &error) {
  // The engine ends the text of a failed system call with its error number.
  static const QRegularExpression systemError(QStringLiteral(R"(\(os error (\d+)\)$)"));
  // A detail ending in "(os error 28)" yields 28. A number for which there is no text of its own
  // falls through to the engine's description.
  const QRegularExpressionMatch number = systemError.match(error.detail());
  if (error.kind() == bridge::EngineError::Kind::Engine && number.hasMatch()) {
    if (const std::optional<QString> text =
            bridge::writeFailureText(bridge::markWriteFailureFromErrno(number.captured(1).toInt())))
      return *text;
  }
  return error.description();
}

QFuture<ExportFailure> exportWithMetadata(bridge::GradingEngine &engine, const bridge::ExportReq &request,
                                          const std::optional<QString> &sourcePath, const ExportOptionsM &options) {
  // Runs where the engine answers, and only starts the metadata step.
  return engine.exportPhoto(request)
      .then([sourcePath, target = request.path, options](const bridge::EngineResult<bridge::Done> &written) {
        // Both branches must return the same future type, so the failure is wrapped in one that is
        // already finished.
        if (!written) return QtFuture::makeReadyFuture(ExportFailure(exportFailureText(written.error())));
        // Captures copies, since the pool may run this after the caller has gone. unwrap()
        // flattens the inner future, so the returned one finishes only after this step.
        return QtConcurrent::run([sourcePath, target, options] {
          rewriteExportMetadata(sourcePath, target, options);
          return ExportFailure();
        });
      })
      .unwrap();
}

}  // namespace vornel::exporting
