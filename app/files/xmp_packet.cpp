/*
 * Builds the full text of a new sidecar's packet, dated through rfc3339Timestamp, and converts
 * between mark values and the integer and label texts a packet holds.
 */
#include "files/xmp_packet.h"

#include <QRegularExpression>

namespace vornel::bridge::xmp {

using library::CullFlag;
using library::PhotoCullState;

QString rfc3339Timestamp(const QDateTime &moment) {
  QString text = moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  const int offsetSeconds = moment.offsetFromUtc();
  if (offsetSeconds == 0) return text + QLatin1Char('Z');
  // The sign is dropped here and written separately below, so the division and remainder work on a
  // positive count: -12600 seconds become 210 minutes, then "-03:30".
  const int offsetMinutes = std::abs(offsetSeconds) / 60;
  return text + (offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(offsetMinutes / 60, 2, 10, QLatin1Char('0'))
             .arg(offsetMinutes % 60, 2, 10, QLatin1Char('0'));
}

QString createXmpContent(const PhotoCullState &cull, const QDateTime &now) {
  // One arg call fills all three markers in a single pass, so a inserted value is never searched
  // for markers itself.
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
             " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
             "  <rdf:Description rdf:about=\"\"\n"
             "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
             "    xmp:Rating=\"%1\"\n"
             "    xmp:Label=\"%2\"\n"
             "    xmp:MetadataDate=\"%3\">\n"
             "  </rdf:Description>\n"
             " </rdf:RDF>\n"
             "</x:xmpmeta>")
      .arg(QString::number(cull.rating), rawValue(cull.flag), rfc3339Timestamp(now));
}

std::optional<qint64> parseXmpInteger(QStringView text) {
  static const QRegularExpression integer(QStringLiteral(R"(\A[+-]?[0-9]+\z)"));
  // The pattern comes first because toLongLong also accepts surrounding white space; "2.0" and
  // empty text fail here, while a number too large passes and fails at `ok`.
  if (!integer.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

CullFlag cullFlagFromLabel(QStringView label) { return library::cullFlagFromRawValue(label).value_or(CullFlag::none); }

std::optional<QString> labelToStore(CullFlag flag, const std::optional<QString> &currentLabel) {
  // With no flag, "Red" stays, but "Pick" or a missing or empty label gets the raw value of none;
  // a real flag replaces even "Red".
  if (flag == CullFlag::none && currentLabel && !currentLabel->isEmpty() &&
      !library::cullFlagFromRawValue(*currentLabel))
    return std::nullopt;
  return rawValue(flag);
}

}  // namespace vornel::bridge::xmp
