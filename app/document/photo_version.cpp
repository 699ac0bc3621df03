/*
 * Maps version kinds to and from their text, which is also their JSON form, and builds version
 * snapshots. Unknown text gives nothing from the lookup but throws when read from JSON.
 */
#include "document/photo_version.h"

#include "document/json_support.h"
#include <utility>

namespace vornel::bridge {

QString photoVersionKindText(PhotoVersionKind kind) {
  switch (kind) {
    case PhotoVersionKind::Named: return QStringLiteral("named");
    case PhotoVersionKind::AutoSession: return QStringLiteral("autoSession");
    case PhotoVersionKind::AutoSafety: return QStringLiteral("autoSafety");
  }
  return {};
}

// Searches by way of the writing function, so both directions share one set of names; a new kind
// must also be added to allPhotoVersionKinds to be found.
std::optional<PhotoVersionKind> photoVersionKindFromText(const QString &text) {
  for (const PhotoVersionKind kind : allPhotoVersionKinds)
    if (photoVersionKindText(kind) == text) return kind;
  return std::nullopt;
}

void to_json(Json &out, PhotoVersionKind kind) { out = photoVersionKindText(kind); }

void from_json(const Json &in, PhotoVersionKind &kind) {
  const auto parsed = photoVersionKindFromText(JsonReader<QString>::read(in));
  if (!parsed) throw DecodeError("unknown version kind");
  kind = *parsed;
}

// Only a true isAuto overrides the kind. False or absent leaves it alone, so false together with
// AutoSession still gives an automatic version.
PhotoVersion::PhotoVersion(QString id, QString name, EditDoc doc, std::optional<QByteArray> thumbnail,
                           PhotoVersionKind kind, std::optional<bool> isAuto, QDateTime createdAt)
    : name(std::move(name)),
      doc(std::move(doc)),
      thumbnail(std::move(thumbnail)),
      kind(isAuto.value_or(false) ? PhotoVersionKind::AutoSafety : kind),
      createdAt(std::move(createdAt)),
      id_(std::move(id)) {}

}  // namespace vornel::bridge
