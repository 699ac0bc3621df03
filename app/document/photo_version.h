#pragma once

#include "document/edit_doc.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace vornel::bridge {

enum class PhotoVersionKind { Named, AutoSession, AutoSafety };

inline constexpr std::array<PhotoVersionKind, 3> allPhotoVersionKinds{
    PhotoVersionKind::Named, PhotoVersionKind::AutoSession, PhotoVersionKind::AutoSafety};
// "named", "autoSession", "autoSafety": also its JSON form.
QString photoVersionKindText(PhotoVersionKind kind);
// Exact, case-sensitive.
std::optional<PhotoVersionKind> photoVersionKindFromText(const QString &text);

void to_json(Json &out, PhotoVersionKind kind);
void from_json(const Json &in, PhotoVersionKind &kind);

// A named or automatic snapshot of a whole edit document.
class PhotoVersion {
 public:
  // `isAuto` true always makes a safety copy (what the library takes before a
  // batch operation), whatever `kind` says.
  PhotoVersion(QString id, QString name, EditDoc doc, std::optional<QByteArray> thumbnail = std::nullopt,
               PhotoVersionKind kind = PhotoVersionKind::Named, std::optional<bool> isAuto = std::nullopt,
               QDateTime createdAt = QDateTime::currentDateTimeUtc());

  const QString &id() const { return id_; }
  bool isAuto() const { return kind != PhotoVersionKind::Named; }

  QString name{};
  EditDoc doc{};
  std::optional<QByteArray> thumbnail{};  // PNG, once rendered
  PhotoVersionKind kind{};
  QDateTime createdAt{};

  bool operator==(const PhotoVersion &) const = default;

 private:
  QString id_{};
};

}  // namespace vornel::bridge
