#pragma once

// One saved user or AI preset, and the document that stores and exchanges
// them.

#include "document/curves.h"
#include "document/json_fwd.h"
#include "bridge/preset_info.h"
#include "document/recipe.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vornel::presets {

enum class PresetProvenance { BuiltIn, Ai, User };

QString rawValue(PresetProvenance provenance);
std::optional<PresetProvenance> provenanceFromRaw(const QString &raw);

struct PresetAsset {
  QString id{};  // the canonical upper-case text of a UUID
  QString name{};
  PresetProvenance provenance = PresetProvenance::User;
  bridge::Recipe global{};
  bridge::CurvesM curves = bridge::CurvesM::identity;
  QDateTime createdAt{};  // whole seconds, UTC
  std::optional<QString> sourcePrompt{};
  std::optional<QString> folder{};
  bool isFavourite = false;

  bool operator==(const PresetAsset &) const = default;

  // The engine-side record, so user presets go where built-in ones go.
  bridge::PresetInfo asPresetInfo() const;
};

struct PresetStoreFile {
  qint64 schemaVersion = 2;  // read but never compared
  QList<PresetAsset> assets{};

  bool operator==(const PresetStoreFile &) const = default;
};

// "2026-03-01T10:00:00Z"; reading refuses fractional seconds and anything
// that is not such a text.
QString internetDateTime(const QDateTime &time);
std::optional<QDateTime> parseInternetDateTime(const QString &text);

void from_json(const bridge::Json &in, PresetAsset &asset);
void to_json(bridge::Json &out, const PresetAsset &asset);
void from_json(const bridge::Json &in, PresetStoreFile &file);
void to_json(bridge::Json &out, const PresetStoreFile &file);

}  // namespace vornel::presets
