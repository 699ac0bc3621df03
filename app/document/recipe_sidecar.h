#pragma once

// The stored form of a photo's edit: its document, versions, undo history,
// last sync date and content fingerprint, as one JSON object per photo.

#include "document/edit_doc.h"
#include "document/history_step.h"
#include "document/json_fwd.h"
#include "document/photo_version.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vornel::bridge {

struct PhotoVersionSidecar;
struct HistoryStepSidecar;

// The three records hold each other (a document's versions hold documents), so
// their equality is defined where all three are complete: defaulted inline,
// Qt's list comparison would test for an operator that is still being formed.

struct RecipeSidecar {
  // Written into every document; also the newest version a reader accepts.
  static constexpr qint64 currentSchemaVersion = 4;

  qint64 schemaVersion = currentSchemaVersion;
  QString photoPath{};
  Recipe recipe{};
  CurvesM curves = CurvesM::identity;
  std::optional<CreativeLutM> lut{};
  std::optional<QString> lutName{};
  QList<LocalMaskM> masks{};
  std::optional<qint64> selectedMaskIndex{};
  std::optional<QList<SpotHealM>> spots{};
  std::optional<bool> lensCorrection{};
  std::optional<double> manualDistortion{};
  std::optional<qint64> selectedSpotIndex{};
  CropM crop{};
  StampM stamp{};
  QString selectedPreset = noPresetName;  // stored under "selectedLook"
  std::optional<RawWhiteBalanceM> rawWhiteBalance{};
  // The rest belongs to the top-level document only.
  std::optional<QString> contentFingerprint{};
  std::optional<QDateTime> lastSyncedAt{};
  std::optional<QList<PhotoVersionSidecar>> versions{};
  std::optional<QList<HistoryStepSidecar>> history{};

  // A document of the current schema for the photo, without fingerprint,
  // sync date, versions or history.
  static RecipeSidecar fromEditDoc(const EditDoc &doc, const QString &photoPath);
  EditDoc toEditDoc() const;
  void apply(EditDoc &doc) const;

  bool operator==(const RecipeSidecar &) const;
};

// The photo's document from its sidecar; without one, the untouched photo's
// (the default recipe).
EditDoc editDocOr(const std::optional<RecipeSidecar> &sidecar, const Recipe &defaultRecipe);

struct PhotoVersionSidecar {
  QString id{};
  QString name{};
  std::optional<QByteArray> thumbnail{};  // PNG, stored as Base64
  RecipeSidecar doc{};
  std::optional<bool> isAuto{};
  std::optional<PhotoVersionKind> autoKind{};
  std::optional<QDateTime> createdAt{};

  static PhotoVersionSidecar fromVersion(const PhotoVersion &version, const QString &photoPath);
  PhotoVersion toVersion() const;

  bool operator==(const PhotoVersionSidecar &) const;
};

struct HistoryStepSidecar {
  QString id{};
  QString label{};
  std::optional<QString> detail{};
  RecipeSidecar doc{};
  std::optional<QDateTime> createdAt{};

  static HistoryStepSidecar fromStep(const HistoryStep &step, const QString &photoPath);
  HistoryStep toStep() const;

  bool operator==(const HistoryStepSidecar &) const;
};

// What a version or step stored without a date gets: before every real date.
QDateTime distantPast();

void to_json(Json &out, const RecipeSidecar &sidecar);
void from_json(const Json &in, RecipeSidecar &sidecar);
void to_json(Json &out, const PhotoVersionSidecar &version);
void from_json(const Json &in, PhotoVersionSidecar &version);
void to_json(Json &out, const HistoryStepSidecar &step);
void from_json(const Json &in, HistoryStepSidecar &step);

// The file's bytes: compact UTF-8 JSON, slashes unescaped. Nothing when the
// document holds a number JSON cannot carry (NaN, infinity); `failure` then
// names it.
std::optional<QByteArray> encodeRecipeSidecar(const RecipeSidecar &sidecar, QString *failure = nullptr);
// Nothing when the bytes break any rule of the format, anywhere in the
// document; the schema version is not judged here.
std::optional<RecipeSidecar> decodeRecipeSidecar(const QByteArray &bytes);

}  // namespace vornel::bridge
