#include "export/photo_export.h"

#include "export/export_metadata.h"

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

QFuture<ExportFailure> exportWithMetadata(bridge::GradingEngine &engine, const bridge::ExportReq &request,
                                          const std::optional<QString> &sourcePath, const ExportOptionsM &options) {
  // Runs where the engine answers, and only starts the metadata step.
  return engine.exportPhoto(request)
      .then([sourcePath, target = request.path, options](const bridge::EngineResult<bridge::Done> &written) {
        if (!written) return QtFuture::makeReadyFuture(ExportFailure(written.error().description()));
        return QtConcurrent::run([sourcePath, target, options] {
          rewriteExportMetadata(sourcePath, target, options);
          return ExportFailure();
        });
      })
      .unwrap();
}

}  // namespace vornel::exporting
