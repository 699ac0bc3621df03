#pragma once

// What every export of one photo does around the engine: the request built
// from the photo's document and the options, and the metadata step that
// follows a written file. The open photo and each photo of a batch go
// through the same two functions.

#include "document/edit_doc.h"
#include "bridge/engine_requests.h"
#include "export/export_options.h"

#include "bridge/grading_engine.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::exporting {

// The engine's export request. RAW white balance, lens correction and manual
// distortion only apply to RAW photos; a JPEG's document may still carry them
// from an earlier life and they must not reach the engine.
bridge::ExportReq exportRequest(const QString &photoId, const bridge::EditDoc &doc, bool isRaw,
                                const QString &targetPath, const ExportOptionsM &options);

// Nothing when the file was written, else the failure's text.
using ExportFailure = std::optional<QString>;

// The text of the engine's failed export: a full disk or a folder the
// program may not write in in its own words, as when marks are not saved;
// any other failure as the engine says it.
QString exportFailureText(const bridge::EngineError &error);

// After the engine wrote `targetPath`: the source's metadata when the options
// include it and the source is known, else the resolution alone. Reads and
// writes files: run it off the GUI thread. Failures are logged, never shown.
void rewriteExportMetadata(const std::optional<QString> &sourcePath, const QString &targetPath,
                           const ExportOptionsM &options);

// The engine's export, then the metadata step off the GUI thread (its own
// failure is only logged); answers once both are done, or with the engine's
// error right after the export fails. Holds nothing of its caller's, so
// that the caller may go first.
QFuture<ExportFailure> exportWithMetadata(bridge::GradingEngine &engine, const bridge::ExportReq &request,
                                          const std::optional<QString> &sourcePath, const ExportOptionsM &options);

}  // namespace vornel::exporting
