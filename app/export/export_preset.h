#pragma once

// A saved, named set of export options, and the stored list of them.

#include "document/json_fwd.h"
#include "export/export_options.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace vornel::exporting {

struct ExportPreset {
  QUuid id = QUuid::createUuid();
  QString name{};
  ExportOptionsM options{};

  bool operator==(const ExportPreset &) const = default;
};

struct ExportPresetsFile {
  qint64 version = 1;  // read but never compared: any version reads as this one
  QList<ExportPreset> presets{};

  bool operator==(const ExportPresetsFile &) const = default;
};

// The canonical 36-character form, upper case, as ids are stored.
QString uuidText(const QUuid &id);
// A UUID in its 36-character form, either case; nothing for any other text.
std::optional<QUuid> uuidFromText(const QString &text);

// Strict: id, name and options must all be there.
void from_json(const bridge::Json &in, ExportPreset &preset);
void to_json(bridge::Json &out, const ExportPreset &preset);
// Strict: one preset that does not read fails the whole list.
void from_json(const bridge::Json &in, ExportPresetsFile &file);
void to_json(bridge::Json &out, const ExportPresetsFile &file);

}  // namespace vornel::exporting
