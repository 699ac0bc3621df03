// EditDoc::renderHash: the readable concatenation of everything that shapes
// the graded image, keyed against graded thumbnails within one run.

#include "document/json_support.h"
#include "document/edit_doc.h"
#include "document/number_text.h"

#include <QHash>
#include <QHashSeed>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vornel::bridge {

namespace {

// Non-finite numbers become the strings "nan", "inf", "-inf". Numbers of
// these records are never strings, so the text stays distinct per document.
Json withNonFiniteAsText(const Json &value) {
  if (value.is_number_float() && !std::isfinite(value.get<double>()))
    return numberText(value.get<double>()).toStdString();
  if (value.is_object() || value.is_array()) {
    Json out = value;
    for (auto &child : out) child = withNonFiniteAsText(child);
    return out;
  }
  return value;
}

// Compact, keys sorted (nlohmann keeps object keys in order). A part that JSON
// cannot hold is marked rather than dropped, so a document with a broken mask
// never shares its hash with one without masks.
QString jsonPart(const char *prefix, const Json &value) {
  if (!firstNonFinitePath(value)) return QString::fromLatin1(prefix) + QString::fromStdString(value.dump());
  return QString::fromLatin1(prefix) + QStringLiteral("unencodable:") +
         QString::fromStdString(withNonFiniteAsText(value).dump());
}

QString lutHash(const QByteArray &data) {
  const auto hash = static_cast<qint64>(qHash(data, QHashSeed::globalSeed()));
  return QString::number(hash);
}

}  // namespace

QString EditDoc::renderHash() const {
  QStringList parts;

  // Keys in Unicode scalar order, which is the byte order of their UTF-8.
  std::vector<std::pair<QByteArray, double>> entries;
  for (auto it = recipe.cbegin(); it != recipe.cend(); ++it) entries.emplace_back(it.key().toUtf8(), it.value());
  std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (const auto &[key, value] : entries) parts.append(QString::fromUtf8(key) + u':' + numberText(value));

  parts.append(jsonPart("cv:", curves));
  if (lut) {
    parts.append(QStringLiteral("lut:") + QString::number(lut->size) + u':' + numberText(lut->amount) + u':' +
                 lutHash(lut->data));
  }
  if (!masks.isEmpty()) parts.append(jsonPart("m:", masks));
  if (!spots.isEmpty()) parts.append(jsonPart("sp:", spots));
  if (!crop.isIdentity()) {
    // Quarter turns and keystone are part of the picture too.
    parts.append(QStringList{QStringLiteral("crop"), numberText(crop.x), numberText(crop.y), numberText(crop.w),
                             numberText(crop.h), numberText(crop.angle), QString::number(crop.rotateQuarters),
                             numberText(crop.horizontal), numberText(crop.vertical)}
                     .join(u':'));
  }
  if (rawWhiteBalance) parts.append(jsonPart("rawWb:", *rawWhiteBalance));
  if (stamp.on) parts.append(QStringLiteral("stamp:") + stamp.text);
  if (lensCorrection) parts.append(QStringLiteral("lens:on"));
  if (std::fabs(manualDistortion) > 1e-6) parts.append(QStringLiteral("lens:manual:") + numberText(manualDistortion));

  return parts.join(u'|');
}

}  // namespace vornel::bridge
