/*
 * Pins the stored form of a photo's edit by sending EditDoc values through
 * RecipeSidecar::fromEditDoc and encodeRecipeSidecar, then back through decodeRecipeSidecar and
 * toEditDoc. Several tests parse the encoded bytes as plain JSON in between, so a key misnamed the
 * same way in writing and reading still shows. Others start from a minimal valid document, extend
 * or damage it, and check whether decoding refuses it, falls back to defaults or adjusts values.
 * Versions and history steps nest a document of the same kind, so some rules are checked at that
 * level too.
 */
#include "document/recipe_sidecar.h"

#include "document/json_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vornel::bridge {
namespace {

const QString photoPath = QStringLiteral("/Users/ana/Photos/2026/IMG 0042.jpg");

// Moves fields away from their defaults, so that one lost on the way shows up as an inequality
// after the round trip.
EditDoc editedDoc() {
  EditDoc doc;
  doc.recipe = {{"exposure", 0.75}, {"contrast", -12.5}};
  doc.masks = {LocalMaskM{}, LocalMaskM{}};
  doc.selectedMaskIndex = 5;  // out of range on purpose: carried unchanged
  doc.spots = {SpotHealM{}};
  doc.crop.w = 0.5;
  doc.selectedPreset = QStringLiteral("Film");
  doc.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 4300, 12};
  doc.lensCorrection = true;
  doc.manualDistortion = -0.5;
  return doc;
}

// Parses with the JSON library instead of decodeRecipeSidecar, so the tests see which keys were
// really written before the decoder fills in defaults.
Json storedJson(const RecipeSidecar &sidecar) {
  const auto bytes = encodeRecipeSidecar(sidecar);
  EXPECT_TRUE(bytes);
  return Json::parse(bytes->toStdString());
}

// 978'307'200'000 ms is the Unix time of 2001-01-01 00:00 UTC, the zero point of the stored dates.
// The file counts in seconds, so utc(1'500) is stored as 1.5.
QDateTime utc(qint64 msecsSince2001) {
  return QDateTime::fromMSecsSinceEpoch(978'307'200'000 + msecsSince2001, Qt::UTC);
}

TEST(RecipeSidecar, UntouchedValuesAreLeftOutAndReadBackAsDefaults) {
  EditDoc doc;
  doc.recipe = {{"exposure", 0.0}};
  const Json stored = storedJson(RecipeSidecar::fromEditDoc(doc, photoPath));

  // Written even when untouched: decoding fails without crop or selectedLook, so leaving out a
  // default here could make the file unreadable.
  for (const char *key : {"schemaVersion", "photoPath", "recipe", "curves", "masks", "crop", "stamp", "selectedLook"})
    EXPECT_TRUE(stored.contains(key)) << key;
  for (const char *key :
       {"lut", "lutName", "selectedMaskIndex", "spots", "lensCorrection", "manualDistortion", "selectedSpotIndex",
        "rawWhiteBalance", "contentFingerprint", "lastSyncedAt", "versions", "history", "selectedPreset"})
    EXPECT_FALSE(stored.contains(key)) << key;
  EXPECT_EQ(stored["schemaVersion"], 4);
  EXPECT_EQ(stored["selectedLook"], "None");
  EXPECT_EQ(stored["masks"], Json::array());

  const auto read = decodeRecipeSidecar(QByteArray::fromStdString(stored.dump()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->toEditDoc(), doc);
}

TEST(RecipeSidecar, FileIsCompactWithPlainSlashes) {
  const auto bytes = encodeRecipeSidecar(RecipeSidecar::fromEditDoc(editedDoc(), photoPath));
  ASSERT_TRUE(bytes);
  // JSON also allows an escaped slash, which a parser would turn back into a plain one. Only a
  // search of the raw bytes can tell the two apart.
  EXPECT_TRUE(bytes->contains(R"("photoPath":"/Users/ana/Photos/2026/IMG 0042.jpg")"));
  EXPECT_FALSE(bytes->contains("\\/"));
  EXPECT_FALSE(bytes->contains('\n'));
  EXPECT_FALSE(bytes->contains(": "));
}

TEST(RecipeSidecar, ManualDistortionIsWrittenOnlyBeyondTheThreshold) {
  // The limit is exclusive and applies to the magnitude: 1e-6 and -1e-6 are left out, 2e-6 is
  // written.
  const struct {
    double value;
    bool written;
  } cases[] = {{0, false}, {1e-6, false}, {-1e-6, false}, {2e-6, true}, {-0.5, true}};
  for (const auto &c : cases) {
    EditDoc doc;
    doc.manualDistortion = c.value;
    const Json stored = storedJson(RecipeSidecar::fromEditDoc(doc, photoPath));
    EXPECT_EQ(stored.contains("manualDistortion"), c.written) << c.value;
    if (c.written) {
      EXPECT_EQ(stored["manualDistortion"], c.value);
    }
  }
}

TEST(RecipeSidecar, AWholeDocumentComesBackEqual) {
  const EditDoc doc = editedDoc();
  RecipeSidecar sidecar = RecipeSidecar::fromEditDoc(doc, photoPath);
  sidecar.contentFingerprint = QString(64, QLatin1Char('a'));
  sidecar.lastSyncedAt = utc(1'500);
  // The thumbnail's length is passed explicitly because its fifth byte is zero and would otherwise
  // end the string. Its six bytes 89 50 4E 47 00 01 give exactly eight Base64 characters,
  // iVBORwAB, without padding. The creation time lies a day and 123 ms before 2001, so it also
  // covers negative dates with a fraction.
  sidecar.versions = QList<PhotoVersionSidecar>{
      PhotoVersionSidecar::fromVersion(PhotoVersion("V1", "Warm", doc, QByteArray("\x89PNG\0\x01", 6),
                                                    PhotoVersionKind::AutoSession, std::nullopt, utc(-86'400'123)),
                                       photoPath)};
  sidecar.history = QList<HistoryStepSidecar>{
      HistoryStepSidecar::fromStep(HistoryStep("H1", "Open", EditDoc{}, std::nullopt, utc(1)), photoPath),
      HistoryStepSidecar::fromStep(HistoryStep("H2", "Exposure", doc, "0.00 → 0.75", utc(2)), photoPath)};

  const Json stored = storedJson(sidecar);
  EXPECT_EQ(stored["lensCorrection"], true);
  EXPECT_EQ(stored["lastSyncedAt"], 1.5);
  EXPECT_EQ(stored["versions"][0]["thumbnail"], "iVBORwAB");
  EXPECT_EQ(stored["versions"][0]["isAuto"], true);
  EXPECT_EQ(stored["versions"][0]["autoKind"], "autoSession");
  EXPECT_EQ(stored["versions"][0]["createdAt"], -86'400.123);
  // Nested documents carry only the edit.
  for (const char *key : {"contentFingerprint", "lastSyncedAt", "versions", "history"})
    EXPECT_FALSE(stored["history"][1]["doc"].contains(key)) << key;

  const auto read = decodeRecipeSidecar(QByteArray::fromStdString(stored.dump()));
  ASSERT_TRUE(read);
  // Compares the sidecars themselves, since the fingerprint, sync date, versions and history are
  // not part of the EditDoc compared next.
  EXPECT_EQ(*read, sidecar);
  EXPECT_EQ(read->toEditDoc(), doc);
  EXPECT_EQ(read->versions->at(0).toVersion().kind, PhotoVersionKind::AutoSession);
  EXPECT_EQ(read->history->at(1).toStep().detail, QString("0.00 → 0.75"));
}

// Takes its keys from the encoder, so it holds just what an untouched edit writes. Tests change
// one thing in it, and a failed decode can then be put down to that change.
Json minimalDoc() {
  return Json::parse(encodeRecipeSidecar(RecipeSidecar::fromEditDoc(EditDoc{}, photoPath))->toStdString());
}

TEST(RecipeSidecar, StoredVersionKindsAndMissingDates) {
  // autoKind decides when present, with or without isAuto. A bare isAuto of true reads as
  // AutoSafety, and false or no key at all as Named.
  const struct {
    const char *name;
    Json extra;
    PhotoVersionKind kind;
  } cases[] = {
      {"isAuto only", {{"isAuto", true}}, PhotoVersionKind::AutoSafety},
      {"neither", Json::object(), PhotoVersionKind::Named},
      {"autoKind only", {{"autoKind", "autoSession"}}, PhotoVersionKind::AutoSession},
      {"both", {{"isAuto", true}, {"autoKind", "autoSession"}}, PhotoVersionKind::AutoSession},
      {"isAuto false", {{"isAuto", false}}, PhotoVersionKind::Named},
  };
  for (const auto &c : cases) {
    Json version = {{"id", "V"}, {"name", "N"}, {"doc", minimalDoc()}};
    version.update(c.extra);
    Json document = minimalDoc();
    document["versions"] = Json::array({version});
    const auto read = decodeRecipeSidecar(QByteArray::fromStdString(document.dump()));
    ASSERT_TRUE(read) << c.name;
    const PhotoVersion restored = read->versions->at(0).toVersion();
    EXPECT_EQ(restored.kind, c.kind) << c.name;
    EXPECT_EQ(restored.createdAt, distantPast()) << c.name;
    EXPECT_LT(restored.createdAt, utc(-3'000'000'000'000)) << c.name;
  }
}

TEST(RecipeSidecar, ABrokenPartAnywhereMakesTheWholeFileUnreadable) {
  // Damages the last of three versions, so decoding has to check beyond the first entries and
  // reject the whole file instead of dropping one version.
  const auto withVersionDoc = [](const std::function<void(Json &)> &change) {
    Json document = minimalDoc();
    Json version = {{"id", "V"}, {"name", "N"}, {"doc", minimalDoc()}};
    document["versions"] = Json::array({version, version, version});
    change(document["versions"][2]["doc"]);
    return document;
  };
  const struct {
    const char *name;
    Json document;
  } cases[] = {
      {"no selectedLook",
       [] {
         Json d = minimalDoc();
         d.erase("selectedLook");
         return d;
       }()},
      {"selectedPreset in its place",
       [] {
         Json d = minimalDoc();
         // The edit's preset name is no substitute under its own key: selectedLook stays required.
         d.erase("selectedLook");
         d["selectedPreset"] = "Film";
         return d;
       }()},
      {"null required key",
       [] {
         Json d = minimalDoc();
         // For a required key, null is as bad as absence; an optional key such as lut may be null.
         d["crop"] = nullptr;
         return d;
       }()},
      {"third version without crop", withVersionDoc([](Json &doc) { doc.erase("crop"); })},
      {"thumbnail not Base64",
       [] {
         Json d = minimalDoc();
         // The text has a valid length of four, so it is the star, outside the Base64 alphabet,
         // that must cause the refusal. Qt's default decoding would skip such a character
         // silently.
         d["versions"] = Json::array({{{"id", "V"}, {"name", "N"}, {"doc", minimalDoc()}, {"thumbnail", "a*b="}}});
         return d;
       }()},
  };
  for (const auto &c : cases) EXPECT_FALSE(decodeRecipeSidecar(QByteArray::fromStdString(c.document.dump()))) << c.name;
}

// A crop written elsewhere, narrower or wider-angled than the crop tool
// allows, opens as the tool keeps crops, in the photo's edit as in its
// versions and history, so that what is rendered and what the canvas maps
// are one crop. The file keeps what it holds until an edit is saved.
TEST(RecipeSidecar, AStoredCropOpensAsTheCropToolKeepsIt) {
  const Json crop = {{"x", 0.98}, {"y", -0.2}, {"w", 0.01}, {"h", 0.4}, {"angle", 60}, {"rotateQuarters", 6}};
  // The width is raised from 0.01 to 0.05 first, and x then drops from 0.98 to 0.95 so that the
  // crop ends at 1. y rises to 0, the angle is capped at 45, and six quarter turns reduce to two.
  const CropM expected{.x = 0.95, .y = 0, .w = 0.05, .h = 0.4, .angle = 45, .rotateQuarters = 2};
  Json nested = minimalDoc();
  nested["crop"] = crop;
  Json document = nested;
  document["versions"] = Json::array({{{"id", "V"}, {"name", "N"}, {"doc", nested}}});
  document["history"] = Json::array({{{"id", "H"}, {"label", "Crop"}, {"doc", nested}}});

  const auto read = decodeRecipeSidecar(QByteArray::fromStdString(document.dump()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->toEditDoc().crop, expected);
  EditDoc opened;
  read->apply(opened);
  EXPECT_EQ(opened.crop, expected);
  EXPECT_EQ(read->versions->at(0).toVersion().doc.crop, expected);
  EXPECT_EQ(read->history->at(0).toStep().doc.crop, expected);
  // Limits are applied on the way to an EditDoc, not while decoding, so encoding the decoded
  // sidecar again still gives the original width.
  EXPECT_EQ(storedJson(*read)["crop"]["w"], 0.01);
}

TEST(RecipeSidecar, OptionalNullsAndUnknownKeysAreIgnored) {
  Json document = minimalDoc();
  document["lensCorrection"] = false;
  document["lut"] = nullptr;
  document["comment"] = "from a later version";
  const auto read = decodeRecipeSidecar(QByteArray::fromStdString(document.dump()));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->toEditDoc().lensCorrection);
  // Unknown keys are tolerated but not carried along: decoding and encoding again drops them. A
  // stored false for lensCorrection also disappears, as it equals the default.
  EXPECT_FALSE(storedJson(*read).contains("comment"));
  EXPECT_FALSE(storedJson(*read).contains("lensCorrection"));
}

TEST(RecipeSidecar, NonFiniteNumbersCannotBeStored) {
  EditDoc doc;
  // JSON has no notation for NaN, so encoding must fail as a whole and name the offending key in
  // the failure text.
  doc.recipe = {{"exposure", std::nan("")}};
  QString failure;
  EXPECT_FALSE(encodeRecipeSidecar(RecipeSidecar::fromEditDoc(doc, photoPath), &failure));
  EXPECT_TRUE(failure.contains("exposure")) << failure.toStdString();
}

}  // namespace
}  // namespace vornel::bridge
