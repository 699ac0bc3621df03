#pragma once

// The options of one export and the values derived from them. Plain values,
// usable from any thread.

#include "bridge/engine_requests.h"
#include "document/json_fwd.h"
#include "export/export_choices.h"

#include <QString>

namespace vornel::exporting {

struct ExportOptionsM {
  QString format = QStringLiteral("jpeg");  // "jpeg", "png" or "tiff"; anything else is written as JPEG
  double quality = 92;                      // JPEG quality, 1…100
  bool pngSixteenBit = false;
  qint64 longEdge = 0;  // pixels; 0 is full size
  QString suffix = QStringLiteral("_graded");
  ExportCollision collision = ExportCollision::Rename;
  bool includeMetadata = true;
  bool includeLocation = true;
  ExportColorSpace colorSpace = ExportColorSpace::Srgb;
  qint64 dpi = 300;

  bool operator==(const ExportOptionsM &) const = default;

  // The engine's format word. It always matches fileExtension: a format word
  // the sheet does not offer is written as JPEG rather than handed on to the
  // engine, which would read "PNG" or "tif" as PNG or TIFF data for a ".jpg".
  QString engineFormat() const;
  // "tiff", "png" or "jpg".
  QString fileExtension() const;
  // "image/tiff", "image/png" or "image/jpeg".
  QString mimeType() const;
  // The save dialog's filter for the file type, as "PNG image (*.png)".
  QString nameFilter() const;
};

// Tolerant: a missing or null member keeps its default; a member of the wrong
// kind, or a collision or colour-space word outside its list, fails the whole
// value. Ranges are not checked.
void from_json(const bridge::Json &in, ExportOptionsM &options);
void to_json(bridge::Json &out, const ExportOptionsM &options);

// The JPEG quality the engine gets: rounded halves away from zero, kept in
// 1…100; a quality that is not a number gives the default 92.
qint64 engineJpegQuality(double quality);
// The long edge the engine gets: a negative edge means full size (0).
qint64 engineLongEdge(qint64 longEdge);

// Format, size, quality and colour space of an export request, the same for
// the open photo and for every photo of a batch.
void applyToRequest(const ExportOptionsM &options, bridge::ExportReq &request);

}  // namespace vornel::exporting
