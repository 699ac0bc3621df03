#pragma once

// What the export sheet shows, worked out from the controller's state and the
// open photo: titles, the output name, the details line, the export button
// and the long-edge picker's value. Plain functions, so the sheet only paints.

#include "export/controller/export_controller.h"
#include "export/export_options.h"

#include <QList>
#include <QString>

#include <optional>

namespace vornel::exporting::ExportSheetTexts {

// The resize picker's long edges; 0 is full resolution.
const QList<qint64> &canonicalEdges();
// The picker's row for a long edge: the edge itself, or -1 ("Custom…").
qint64 edgePickerValue(qint64 longEdge);
// The long edge after choosing a picker row: the row's edge; "Custom…" (-1)
// starts a typed edge at 3000 unless one is already typed.
qint64 longEdgeAfterPicking(qint64 currentLongEdge, qint64 row);

// "1 Photo", "12 Photos".
QString batchPhotoLabel(qint64 batchCount);
// "Export", or "Export 12 Photos" for a batch.
QString title(qint64 batchCount);
// "Export…", or "Export 12 Photos…" for a batch.
QString exportButtonLabel(qint64 batchCount);
QString closeHelp(bool isExporting);

// The file name the export will produce: the base name's stem, suffix and
// extension, with " + N more" for the other photos of a batch. The base name
// is the open photo's (single) or the first photo's (batch); "export" without one.
QString resolvedOutputName(const std::optional<QString> &baseName, qint64 batchCount, const ExportOptionsM &options);

// "2048 × 1365 px · sRGB": the open photo's output size, or the colour space
// alone when its size is unknown. A negative long edge exports at full size,
// and reads so.
QString singleDetails(qint64 photoWidth, qint64 photoHeight, const ExportOptionsM &options);
// "12 photos · 2048 px long edge · Display P3"; "full resolution" for a long
// edge of 0 or below.
QString batchDetails(qint64 batchCount, const ExportOptionsM &options);

// Which picture the preview shows: "none", the open photo's path ("single"
// without one), or the first photo's id ("batch" for an empty list).
QString previewKey(const ExportController::Presentation &presentation, const std::optional<QString> &openPhotoPath);

// "Files export as name_graded.jpg".
QString namingLine(const ExportOptionsM &options);

// "3 of 12": how far a run is, and the preview's badge "1 of 12".
QString countOf(qint64 done, qint64 total);

}  // namespace vornel::exporting::ExportSheetTexts
