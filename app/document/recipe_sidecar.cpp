/*
 * Turns edit documents, versions and history steps into stored records and back, and those records
 * into JSON bytes and back. Saving runs from the live object through fromEditDoc, fromVersion or
 * fromStep to the to_json functions and encodeRecipeSidecar; loading runs the same path in
 * reverse, ending in apply. Versions and steps each hold a whole document, so the JSON functions
 * call one another recursively. Values equal to the defaults are left out on the way to the file
 * and filled in again on the way back.
 */
#include "document/recipe_sidecar.h"

#include "document/json_support.h"
#include <cmath>

namespace vornel::bridge {

namespace {

// Dates are stored as seconds since 1 January 2001, 00:00:00 UTC.
constexpr qint64 referenceDateMSecsSinceEpoch = 978'307'200'000;

// Values that equal the document's defaults are left out of the file.
constexpr double distortionThreshold = 1e-6;

// Milliseconds are kept as a fraction: one and a half seconds after the reference date gives 1.5,
// and a date before it gives a negative number.
Json dateJson(const QDateTime &date) {
  return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMSecsSinceEpoch) / 1000.0;
}

// The inverse of dateJson. A missing member gives nothing, while an impossible number fails the
// whole document.
std::optional<QDateTime> readOptionalDate(const Json &object, std::string_view key) {
  const auto seconds = readOptionalMember<double>(object, key);
  if (!seconds) return std::nullopt;
  // Far beyond any calendar QDateTime can hold.
  if (std::fabs(*seconds) > 1e14) throw DecodeError("date out of range");
  // Rounding instead of truncating keeps a millisecond from being lost to the binary fraction: 1.5
  // becomes 1500 and then 978307201500. The limit above also keeps the product within 1e17, well
  // inside what a 64-bit integer holds.
  return QDateTime::fromMSecsSinceEpoch(std::llround(*seconds * 1000.0) + referenceDateMSecsSinceEpoch, Qt::UTC);
}

// Strict on purpose: a damaged thumbnail makes the document fail to decode instead of yielding
// cut-off image bytes. An empty text is valid and gives an empty array.
std::optional<QByteArray> readOptionalBase64(const Json &object, std::string_view key) {
  const auto text = readOptionalMember<QString>(object, key);
  if (!text) return std::nullopt;
  const QByteArray encoded = text->toLatin1();
  auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  // Qt's decoder also accepts text without its padding, so the length is tested separately: "QQ=="
  // passes, "QQ" does not.
  if (!decoded || encoded.size() % 4 != 0) throw DecodeError("invalid Base64");
  return *decoded;
}

}  // namespace

bool RecipeSidecar::operator==(const RecipeSidecar &) const = default;
bool PhotoVersionSidecar::operator==(const PhotoVersionSidecar &) const = default;
bool HistoryStepSidecar::operator==(const HistoryStepSidecar &) const = default;

QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

// A new field of the edit document has to be added here, in apply, and in both JSON functions, or
// it is lost on the way to the file or back.
RecipeSidecar RecipeSidecar::fromEditDoc(const EditDoc &doc, const QString &photoPath) {
  RecipeSidecar sidecar;
  sidecar.photoPath = photoPath;
  sidecar.recipe = doc.recipe;
  sidecar.curves = doc.curves;
  sidecar.lut = doc.lut;
  sidecar.lutName = doc.lutName;
  sidecar.masks = doc.masks;
  sidecar.selectedMaskIndex = doc.selectedMaskIndex;
  // These three stay unset at their defaults, so that an untouched setting looks the same as one
  // that was never stored.
  if (!doc.spots.isEmpty()) sidecar.spots = doc.spots;
  if (doc.lensCorrection) sidecar.lensCorrection = true;
  // The sign does not matter: -0.002 is kept, while 0.0000005 counts as no distortion and comes
  // back as exactly 0.
  if (std::fabs(doc.manualDistortion) > distortionThreshold) sidecar.manualDistortion = doc.manualDistortion;
  sidecar.selectedSpotIndex = doc.selectedSpotIndex;
  sidecar.crop = doc.crop;
  sidecar.stamp = doc.stamp;
  sidecar.selectedPreset = doc.selectedPreset;
  sidecar.rawWhiteBalance = doc.rawWhiteBalance;
  return sidecar;
}

// Starts from a default document, so whatever apply does not set keeps its default.
EditDoc RecipeSidecar::toEditDoc() const {
  EditDoc doc;
  apply(doc);
  return doc;
}

// The default recipe is not merged into a stored one: when a sidecar exists, its recipe is used
// alone, even if it is empty.
EditDoc editDocOr(const std::optional<RecipeSidecar> &sidecar, const Recipe &defaultRecipe) {
  if (sidecar) return sidecar->toEditDoc();
  EditDoc doc;
  doc.recipe = defaultRecipe;
  return doc;
}

// Overwrites every field that fromEditDoc stores, the unset ones included, so that nothing of the
// document's earlier state survives: without stored spots, for example, the list is emptied. The
// photo path, versions, history, sync date and fingerprint have no place in the edit document and
// are not passed on.
void RecipeSidecar::apply(EditDoc &doc) const {
  doc.recipe = recipe;
  doc.curves = curves;
  doc.lut = lut;
  doc.lutName = lutName;
  doc.masks = masks;
  doc.selectedMaskIndex = selectedMaskIndex;
  doc.spots = spots.value_or(QList<SpotHealM>{});
  doc.selectedSpotIndex = selectedSpotIndex;
  // As the crop tool keeps it: a crop written elsewhere may be narrower than
  // the tool allows, and the canvas's tools must land on what is rendered.
  doc.crop = crop.clamped();
  doc.stamp = stamp;
  doc.selectedPreset = selectedPreset;
  doc.rawWhiteBalance = rawWhiteBalance;
  doc.lensCorrection = lensCorrection.value_or(false);
  doc.manualDistortion = manualDistortion.value_or(0);
}

PhotoVersionSidecar PhotoVersionSidecar::fromVersion(const PhotoVersion &version, const QString &photoPath) {
  PhotoVersionSidecar stored;
  stored.id = version.id();
  stored.name = version.name;
  stored.thumbnail = version.thumbnail;
  stored.doc = RecipeSidecar::fromEditDoc(version.doc, photoPath);
  // Both fields are set together for an automatic version and both stay unset for a named one,
  // which toVersion relies on.
  if (version.isAuto()) {
    stored.isAuto = true;
    stored.autoKind = version.kind;
  }
  stored.createdAt = version.createdAt;
  return stored;
}

// The stored kind wins when there is one. Without it, isAuto set to true gives AutoSafety, and
// false or missing gives Named.
PhotoVersion PhotoVersionSidecar::toVersion() const {
  // Files from before automatic versions had kinds mark them only as isAuto;
  // those were all safety copies.
  const PhotoVersionKind kind =
      autoKind.value_or(isAuto.value_or(false) ? PhotoVersionKind::AutoSafety : PhotoVersionKind::Named);
  return PhotoVersion(id, name, doc.toEditDoc(), thumbnail, kind, std::nullopt, createdAt.value_or(distantPast()));
}

HistoryStepSidecar HistoryStepSidecar::fromStep(const HistoryStep &step, const QString &photoPath) {
  // The values follow the order in which the struct declares its fields. Swapping id and label
  // there would still compile and silently mix them up.
  return HistoryStepSidecar{step.id(), step.label(), step.detail, RecipeSidecar::fromEditDoc(step.doc, photoPath),
                            step.createdAt};
}

// The constructor takes the detail after the document, unlike the record's own field order.
HistoryStep HistoryStepSidecar::toStep() const {
  return HistoryStep(id, label, doc.toEditDoc(), detail, createdAt.value_or(distantPast()));
}

void to_json(Json &out, const RecipeSidecar &sidecar) {
  out = Json::object();
  out["schemaVersion"] = sidecar.schemaVersion;
  out["photoPath"] = sidecar.photoPath;
  out["recipe"] = sidecar.recipe;
  out["curves"] = sidecar.curves;
  putIfPresent(out, "lut", sidecar.lut);
  putIfPresent(out, "lutName", sidecar.lutName);
  out["masks"] = sidecar.masks;
  putIfPresent(out, "selectedMaskIndex", sidecar.selectedMaskIndex);
  // The defaults are tested again here because a record need not come from fromEditDoc: one
  // decoded from a file with "spots": [] holds an empty list, which is dropped on the next write.
  // The same goes for the two fields below.
  if (sidecar.spots && !sidecar.spots->isEmpty()) out["spots"] = *sidecar.spots;
  if (sidecar.lensCorrection.value_or(false)) out["lensCorrection"] = true;
  if (sidecar.manualDistortion && std::fabs(*sidecar.manualDistortion) > distortionThreshold)
    out["manualDistortion"] = *sidecar.manualDistortion;
  putIfPresent(out, "selectedSpotIndex", sidecar.selectedSpotIndex);
  out["crop"] = sidecar.crop;
  out["stamp"] = sidecar.stamp;
  out["selectedLook"] = sidecar.selectedPreset;
  putIfPresent(out, "rawWhiteBalance", sidecar.rawWhiteBalance);
  putIfPresent(out, "contentFingerprint", sidecar.contentFingerprint);
  if (sidecar.lastSyncedAt) out["lastSyncedAt"] = dateJson(*sidecar.lastSyncedAt);
  putIfPresent(out, "versions", sidecar.versions);
  putIfPresent(out, "history", sidecar.history);
}

// readMember is used for exactly those keys that to_json writes into every document,
// readOptionalMember for those it may leave out. The two functions must keep this split, and the
// key names, in step.
void from_json(const Json &in, RecipeSidecar &sidecar) {
  sidecar.schemaVersion = readMember<qint64>(in, "schemaVersion");
  sidecar.photoPath = readMember<QString>(in, "photoPath");
  sidecar.recipe = readMember<Recipe>(in, "recipe");
  sidecar.curves = readMember<CurvesM>(in, "curves");
  sidecar.lut = readOptionalMember<CreativeLutM>(in, "lut");
  sidecar.lutName = readOptionalMember<QString>(in, "lutName");
  sidecar.masks = readMember<QList<LocalMaskM>>(in, "masks");
  sidecar.selectedMaskIndex = readOptionalMember<qint64>(in, "selectedMaskIndex");
  sidecar.spots = readOptionalMember<QList<SpotHealM>>(in, "spots");
  sidecar.lensCorrection = readOptionalMember<bool>(in, "lensCorrection");
  sidecar.manualDistortion = readOptionalMember<double>(in, "manualDistortion");
  sidecar.selectedSpotIndex = readOptionalMember<qint64>(in, "selectedSpotIndex");
  sidecar.crop = readMember<CropM>(in, "crop");
  sidecar.stamp = readMember<StampM>(in, "stamp");
  sidecar.selectedPreset = readMember<QString>(in, "selectedLook");
  sidecar.rawWhiteBalance = readOptionalMember<RawWhiteBalanceM>(in, "rawWhiteBalance");
  sidecar.contentFingerprint = readOptionalMember<QString>(in, "contentFingerprint");
  sidecar.lastSyncedAt = readOptionalDate(in, "lastSyncedAt");
  // Each version and step reads its own document through this same function.
  sidecar.versions = readOptionalMember<QList<PhotoVersionSidecar>>(in, "versions");
  sidecar.history = readOptionalMember<QList<HistoryStepSidecar>>(in, "history");
}

void to_json(Json &out, const PhotoVersionSidecar &version) {
  out = Json{{"id", version.id}, {"name", version.name}};
  // toBase64 pads its output by default, which the length test in readOptionalBase64 depends on.
  if (version.thumbnail) out["thumbnail"] = QString::fromLatin1(version.thumbnail->toBase64());
  out["doc"] = version.doc;
  if (version.isAuto.value_or(false)) out["isAuto"] = true;
  putIfPresent(out, "autoKind", version.autoKind);
  if (version.createdAt) out["createdAt"] = dateJson(*version.createdAt);
}

void from_json(const Json &in, PhotoVersionSidecar &version) {
  version.id = readMember<QString>(in, "id");
  version.name = readMember<QString>(in, "name");
  version.thumbnail = readOptionalBase64(in, "thumbnail");
  version.doc = readMember<RecipeSidecar>(in, "doc");
  version.isAuto = readOptionalMember<bool>(in, "isAuto");
  version.autoKind = readOptionalMember<PhotoVersionKind>(in, "autoKind");
  version.createdAt = readOptionalDate(in, "createdAt");
}

void to_json(Json &out, const HistoryStepSidecar &step) {
  out = Json{{"id", step.id}, {"label", step.label}};
  putIfPresent(out, "detail", step.detail);
  out["doc"] = step.doc;
  if (step.createdAt) out["createdAt"] = dateJson(*step.createdAt);
}

void from_json(const Json &in, HistoryStepSidecar &step) {
  step.id = readMember<QString>(in, "id");
  step.label = readMember<QString>(in, "label");
  step.detail = readOptionalMember<QString>(in, "detail");
  step.doc = readMember<RecipeSidecar>(in, "doc");
  step.createdAt = readOptionalDate(in, "createdAt");
}

std::optional<QByteArray> encodeRecipeSidecar(const RecipeSidecar &sidecar, QString *failure) {
  const Json document = sidecar;
  // This has to come before the dump, which would write NaN or infinity as null without complaint
  // and so lose the value.
  if (const auto path = firstNonFinitePath(document)) {
    if (failure) *failure = QStringLiteral("%1 is not a finite number").arg(QString::fromStdString(*path));
    return std::nullopt;
  }
  // With the replace handler, text that is not valid UTF-8 gets a replacement character instead of
  // making dump throw.
  return QByteArray::fromStdString(document.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<RecipeSidecar> decodeRecipeSidecar(const QByteArray &bytes) {
  return decodeJsonText<RecipeSidecar>(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

}  // namespace vornel::bridge
