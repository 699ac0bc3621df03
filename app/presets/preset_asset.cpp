/*
 * Turns presets and the file that holds them into JSON and back, together with the text forms of
 * provenance and creation time which that JSON uses. A store file's list goes element by element
 * through the conversions of the single preset. Reading throws DecodeError on an unknown
 * provenance or a malformed time, while writing leaves out a prompt or folder that is absent.
 */
#include "presets/preset_asset.h"

#include "document/json_support.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace vornel::presets {

using bridge::DecodeError;
using bridge::Json;
using bridge::readMember;
using bridge::readOptionalMember;

QString rawValue(PresetProvenance provenance) {
  switch (provenance) {
    case PresetProvenance::BuiltIn: return QStringLiteral("builtIn");
    case PresetProvenance::Ai: return QStringLiteral("ai");
    case PresetProvenance::User: return QStringLiteral("user");
  }
  // Reached only by a value outside the enumeration, which is then written as a user preset.
  return QStringLiteral("user");
}

// Compares against rawValue itself, so the two directions cannot drift apart. There is no fallback
// here: "User" with a capital gives nothing.
std::optional<PresetProvenance> provenanceFromRaw(const QString &raw) {
  for (const PresetProvenance provenance : {PresetProvenance::BuiltIn, PresetProvenance::Ai, PresetProvenance::User})
    if (raw == rawValue(provenance)) return provenance;
  return std::nullopt;
}

bridge::PresetInfo PresetAsset::asPresetInfo() const {
  return bridge::PresetInfo{name, QString(), false, global, curves};
}

QString internetDateTime(const QDateTime &time) {
  // The pattern has no milliseconds, so they are cut off, not rounded: 10:00:00.900 becomes
  // 10:00:00Z.
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseInternetDateTime(const QString &text) {
  static const QRegularExpression form(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
  // The form is checked first because Qt::ISODate also takes shorter texts, such as a date alone.
  // 2026-02-30T10:00:00Z has the right form and is stopped by the validity test instead.
  if (!form.match(text).hasMatch()) return std::nullopt;
  const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
  if (!time.isValid()) return std::nullopt;
  // An offset is folded into UTC: 10:00:00+02:00 comes back as 08:00:00Z.
  return time.toUTC();
}

void from_json(const Json &in, PresetAsset &asset) {
  // Filled aside and moved over at the end, so a throw half way leaves the caller's preset as it
  // was.
  PresetAsset read;
  read.id = readMember<QString>(in, "id");
  read.name = readMember<QString>(in, "name");
  const auto provenance = provenanceFromRaw(readMember<QString>(in, "provenance"));
  if (!provenance) throw DecodeError("unknown provenance");
  read.provenance = *provenance;
  read.global = readMember<bridge::Recipe>(in, "global");
  read.curves = readMember<bridge::CurvesM>(in, "curves");
  const auto created = parseInternetDateTime(readMember<QString>(in, "createdAt"));
  if (!created) throw DecodeError("createdAt is not an internet date-time");
  read.createdAt = *created;
  read.sourcePrompt = readOptionalMember<QString>(in, "sourcePrompt");
  read.folder = readOptionalMember<QString>(in, "folder");
  read.isFavourite = readOptionalMember<bool>(in, "isFavourite").value_or(false);
  asset = std::move(read);
}

void to_json(Json &out, const PresetAsset &asset) {
  out = Json{{"id", asset.id},
             {"name", asset.name},
             {"provenance", rawValue(asset.provenance)},
             {"global", asset.global},
             {"curves", asset.curves},
             {"createdAt", internetDateTime(asset.createdAt)},
             {"isFavourite", asset.isFavourite}};
  if (asset.sourcePrompt) out["sourcePrompt"] = *asset.sourcePrompt;
  if (asset.folder) out["folder"] = *asset.folder;
}

void from_json(const Json &in, PresetStoreFile &file) {
  file = PresetStoreFile{readMember<qint64>(in, "schemaVersion"), readMember<QList<PresetAsset>>(in, "assets")};
}

void to_json(Json &out, const PresetStoreFile &file) {
  out = Json{{"schemaVersion", file.schemaVersion}, {"assets", file.assets}};
}

}  // namespace vornel::presets
