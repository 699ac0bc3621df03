/*
 * Turns export options into JSON and back, and into the words and numbers of an engine request.
 * The four format getters test the same two exact words and otherwise fall back to JPEG, so engine
 * word, extension, MIME type and dialog filter agree even for an unknown format. Decoding takes
 * numbers as they come; quality and long edge are brought into range when applyToRequest fills a
 * request.
 */
#include "export/export_options.h"

#include "document/json_support.h"

#include <algorithm>
#include <cmath>

namespace vornel::exporting {

using bridge::DecodeError;
using bridge::Json;
using bridge::readOptionalMember;

// The sixteen-bit flag counts for PNG alone: "tiff" with the flag set still gives "tiff". The
// comparison is case-sensitive, so "PNG" gives "jpeg".
QString ExportOptionsM::engineFormat() const {
  if (format == QLatin1StringView("png")) return pngSixteenBit ? QStringLiteral("png16") : QStringLiteral("png");
  if (format == QLatin1StringView("tiff")) return QStringLiteral("tiff");
  return QStringLiteral("jpeg");
}

QString ExportOptionsM::fileExtension() const {
  if (format == QLatin1StringView("tiff")) return QStringLiteral("tiff");
  if (format == QLatin1StringView("png")) return QStringLiteral("png");
  return QStringLiteral("jpg");
}

QString ExportOptionsM::mimeType() const {
  if (format == QLatin1StringView("tiff")) return QStringLiteral("image/tiff");
  if (format == QLatin1StringView("png")) return QStringLiteral("image/png");
  return QStringLiteral("image/jpeg");
}

QString ExportOptionsM::nameFilter() const {
  if (format == QLatin1StringView("tiff")) return QStringLiteral("TIFF image (*.tiff *.tif)");
  if (format == QLatin1StringView("png")) return QStringLiteral("PNG image (*.png)");
  return QStringLiteral("JPEG image (*.jpg *.jpeg)");
}

namespace {

template <class T>
void readInto(const Json &in, const char *key, T &field) {
  if (auto value = readOptionalMember<T>(in, key)) field = std::move(*value);
}

}  // namespace

void from_json(const Json &in, ExportOptionsM &options) {
  if (!in.is_object()) throw DecodeError("expected an object");
  // Members go into a fresh value first, so a throw midway leaves `options` untouched, and a
  // missing member gets its default rather than what `options` held before.
  ExportOptionsM read;
  readInto(in, "format", read.format);
  readInto(in, "quality", read.quality);
  readInto(in, "pngSixteenBit", read.pngSixteenBit);
  readInto(in, "longEdge", read.longEdge);
  readInto(in, "suffix", read.suffix);
  if (auto raw = readOptionalMember<QString>(in, "collision")) {
    const auto collision = collisionFromRaw(*raw);
    if (!collision) throw DecodeError("unknown collision " + raw->toStdString());
    read.collision = *collision;
  }
  readInto(in, "includeMetadata", read.includeMetadata);
  readInto(in, "includeLocation", read.includeLocation);
  if (auto raw = readOptionalMember<QString>(in, "colorSpace")) {
    const auto space = colorSpaceFromRaw(*raw);
    if (!space) throw DecodeError("unknown colour space " + raw->toStdString());
    read.colorSpace = *space;
  }
  readInto(in, "dpi", read.dpi);
  options = std::move(read);
}

void to_json(Json &out, const ExportOptionsM &options) {
  out = Json{
      {"format", options.format},
      {"quality", options.quality},
      {"pngSixteenBit", options.pngSixteenBit},
      {"longEdge", options.longEdge},
      {"suffix", options.suffix},
      {"collision", rawValue(options.collision)},
      {"includeMetadata", options.includeMetadata},
      {"includeLocation", options.includeLocation},
      {"colorSpace", rawValue(options.colorSpace)},
      {"dpi", options.dpi},
  };
}

qint64 engineJpegQuality(double quality) {
  // Infinity leaves here too and gives 92, not 100. NaN would pass through the clamp, and
  // converting it to an integer is undefined.
  if (!std::isfinite(quality)) return 92;
  // For example, 0.4 rounds to 0 and is raised to 1, 92.5 gives 93, and 250 gives 100.
  return static_cast<qint64>(std::clamp(std::round(quality), 1.0, 100.0));
}

qint64 engineLongEdge(qint64 longEdge) { return std::max<qint64>(longEdge, 0); }

// Sets these four fields and leaves the rest of the request as the caller filled it.
void applyToRequest(const ExportOptionsM &options, bridge::ExportReq &request) {
  request.format = options.engineFormat();
  request.longEdge = engineLongEdge(options.longEdge);
  request.jpegQuality = engineJpegQuality(options.quality);
  request.colorSpace = rawValue(options.colorSpace);
}

}  // namespace vornel::exporting
