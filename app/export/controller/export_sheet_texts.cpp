/*
 * Turns export options, photo sizes and counts into the sheet's strings and picker values. The
 * functions keep no state besides the constant list of edges, so the same input gives the same
 * text. A batch count below 1 stands for the single export in the title and button label, which is
 * why a batch of one still reads "Export 1 Photo".
 */
#include "export/controller/export_sheet_texts.h"

#include "export/export_naming.h"

#include <algorithm>
#include <cmath>

namespace vornel::exporting::ExportSheetTexts {

const QList<qint64> &canonicalEdges() {
  static const QList<qint64> edges{0, 4096, 2560, 2048, 1024};
  return edges;
}

qint64 edgePickerValue(qint64 longEdge) { return canonicalEdges().contains(longEdge) ? longEdge : -1; }

qint64 longEdgeAfterPicking(qint64 currentLongEdge, qint64 row) {
  if (row >= 0) return row;
  // Choosing "Custom…" at 2048 gives 3000, which is not in the list, so `edgePickerValue` then
  // answers -1 and the picker stays on that row. An edge of 1800 is kept as it is.
  return canonicalEdges().contains(currentLongEdge) ? 3000 : currentLongEdge;
}

QString batchPhotoLabel(qint64 batchCount) {
  return batchCount == 1 ? QStringLiteral("1 Photo") : QStringLiteral("%1 Photos").arg(batchCount);
}

QString title(qint64 batchCount) {
  return batchCount < 1 ? QStringLiteral("Export") : QStringLiteral("Export ") + batchPhotoLabel(batchCount);
}

QString exportButtonLabel(qint64 batchCount) {
  return batchCount < 1 ? QStringLiteral("Export…") : QStringLiteral("Export %1…").arg(batchPhotoLabel(batchCount));
}

QString closeHelp(bool isExporting) {
  return isExporting ? QStringLiteral("Close — the export keeps running in the background") : QStringLiteral("Close");
}

QString resolvedOutputName(const std::optional<QString> &baseName, qint64 batchCount, const ExportOptionsM &options) {
  const QString base = baseName.value_or(QStringLiteral("export"));
  QString name = ExportNaming::filename(ExportNaming::stem(base), options.suffix, options.fileExtension());
  // The first photo is the one named, so 12 photos read " + 11 more" and a batch of one adds
  // nothing.
  if (batchCount >= 2) name += QStringLiteral(" + %1 more").arg(batchCount - 1);
  return name;
}

QString singleDetails(qint64 photoWidth, qint64 photoHeight, const ExportOptionsM &options) {
  const QString space = label(options.colorSpace);
  // Also keeps the division by the longest side below from meeting a zero.
  if (photoWidth < 1 || photoHeight < 1) return space;
  const double longest = static_cast<double>(std::max(photoWidth, photoHeight));
  const qint64 longEdge = engineLongEdge(options.longEdge);
  // The smaller of the two wins, so a photo is not enlarged: 6000 × 4000 at 2048 gives 2048 ×
  // 1365, while 1000 × 800 stays as it is.
  const double edge = longEdge == 0 ? longest : std::min(static_cast<double>(longEdge), longest);
  const auto scaled = [&](qint64 side) {
    return static_cast<qint64>(std::round(edge / longest * static_cast<double>(side)));
  };
  return QStringLiteral("%1 × %2 px · %3").arg(scaled(photoWidth)).arg(scaled(photoHeight)).arg(space);
}

QString batchDetails(qint64 batchCount, const ExportOptionsM &options) {
  const QString count = batchCount == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(batchCount);
  const qint64 longEdge = engineLongEdge(options.longEdge);
  const QString edge =
      longEdge != 0 ? QStringLiteral("%1 px long edge").arg(longEdge) : QStringLiteral("full resolution");
  return QStringList{count, edge, label(options.colorSpace)}.join(QStringLiteral(" · "));
}

// A batch is known by its first photo alone, so changing the photos after it leaves the key, and
// the preview, unchanged.
QString previewKey(const ExportController::Presentation &presentation, const std::optional<QString> &openPhotoPath) {
  using Kind = ExportController::Presentation::Kind;
  switch (presentation.kind) {
    case Kind::None: return QStringLiteral("none");
    case Kind::Single: return openPhotoPath.value_or(QStringLiteral("single"));
    case Kind::Batch: return presentation.photos.isEmpty() ? QStringLiteral("batch") : presentation.photos.first().id;
  }
  return QStringLiteral("none");
}

QString namingLine(const ExportOptionsM &options) {
  // Both values go in with one `arg` call, so a suffix that itself contains "%2" is shown as
  // typed.
  return QStringLiteral("Files export as name%1.%2").arg(options.suffix, options.fileExtension());
}

QString countOf(qint64 done, qint64 total) { return QStringLiteral("%1 of %2").arg(done).arg(total); }

}  // namespace vornel::exporting::ExportSheetTexts
