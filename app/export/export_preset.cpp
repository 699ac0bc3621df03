/*
 * Converts presets and their list to and from JSON, with ids passing through one strict text form.
 * Decoding nests: the list reads its presets, and each preset reads its options.
 */
#include "export/export_preset.h"

#include "document/json_support.h"

namespace vornel::exporting {

using bridge::DecodeError;
using bridge::Json;
using bridge::readMember;

QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QUuid> uuidFromText(const QString &text) {
  // QUuid also parses the form in braces, which is 38 characters long; the length test turns it
  // away.
  if (text.size() != 36) return std::nullopt;
  const QUuid id = QUuid::fromString(text);
  // A text that does not parse gives the nil id; the nil id spelt out is valid.
  if (id.isNull() && text != QLatin1StringView("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  return id;
}

void from_json(const Json &in, ExportPreset &preset) {
  const auto id = uuidFromText(readMember<QString>(in, "id"));
  if (!id) throw DecodeError("preset id is not a UUID");
  // The whole preset is built before it is assigned, so a member that throws leaves the old value
  // in place.
  preset = ExportPreset{*id, readMember<QString>(in, "name"), readMember<ExportOptionsM>(in, "options")};
}

void to_json(Json &out, const ExportPreset &preset) {
  out = Json{{"id", uuidText(preset.id)}, {"name", preset.name}, {"options", preset.options}};
}

void from_json(const Json &in, ExportPresetsFile &file) {
  file = ExportPresetsFile{readMember<qint64>(in, "version"), readMember<QList<ExportPreset>>(in, "presets")};
}

void to_json(Json &out, const ExportPresetsFile &file) {
  out = Json{{"version", file.version}, {"presets", file.presets}};
}

}  // namespace vornel::exporting
