/*
 * Checks the value types behind saved photo versions and the edit history: how kinds are read from
 * text and JSON, how constructor arguments settle a version's kind, and which fields take part in
 * equality. The tests share no state. The equality tests copy a base object and alter one field,
 * so a failing line names the field that comparison ignores.
 */
#include <gtest/gtest.h>

#include "document/json_support.h"
#include "document/history_step.h"
#include "document/photo_version.h"

namespace vornel::bridge {
namespace {

TEST(PhotoVersionKind, FromTextIsExact) {
  EXPECT_EQ(photoVersionKindFromText(QStringLiteral("autoSafety")), PhotoVersionKind::AutoSafety);
  // Near misses: matching is by exact spelling and case, so neither a prefix nor a different
  // capital is accepted.
  for (const char *text : {"AutoSafety", "autoSafe", "", "autosafety"})
    EXPECT_FALSE(photoVersionKindFromText(QString::fromLatin1(text))) << text;
  for (const PhotoVersionKind kind : allPhotoVersionKinds) EXPECT_EQ(decodeJson<PhotoVersionKind>(Json(kind)), kind);
  // The raw string keeps its inner quotes, so this is a valid JSON string that fails only for its
  // capital N.
  EXPECT_FALSE(decodeJsonText<PhotoVersionKind>(R"("Named")"));
}

TEST(PhotoVersion, IsAutoOverridesTheKind) {
  const EditDoc doc;
  // A true flag wins over the kind passed beside it: AutoSession goes in and AutoSafety comes out.
  // A false flag leaves the kind as given.
  EXPECT_EQ(PhotoVersion(QStringLiteral("a"), QStringLiteral("n"), doc, {}, PhotoVersionKind::AutoSession, true).kind,
            PhotoVersionKind::AutoSafety);
  EXPECT_EQ(PhotoVersion(QStringLiteral("a"), QStringLiteral("n"), doc, {}, PhotoVersionKind::AutoSession, false).kind,
            PhotoVersionKind::AutoSession);
  const PhotoVersion plain(QStringLiteral("a"), QStringLiteral("n"), doc);
  EXPECT_EQ(plain.kind, PhotoVersionKind::Named);
  EXPECT_FALSE(plain.isAuto());
  EXPECT_TRUE(PhotoVersion(QStringLiteral("a"), QStringLiteral("n"), doc, {}, PhotoVersionKind::AutoSession).isAuto());
}

TEST(PhotoVersion, EqualityCoversThumbnailAndDate) {
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  const PhotoVersion base(QStringLiteral("id"), QStringLiteral("n"), EditDoc{}, QByteArray("png1"),
                          PhotoVersionKind::Named, std::nullopt, when);
  PhotoVersion otherBytes = base;
  otherBytes.thumbnail = QByteArray("png2");
  PhotoVersion noThumbnail = base;
  noThumbnail.thumbnail.reset();
  PhotoVersion later = base;
  // One millisecond is enough to make two versions unequal.
  later.createdAt = when.addMSecs(1);
  PhotoVersion otherDoc = base;
  otherDoc.doc.lensCorrection = true;
  EXPECT_EQ(base, PhotoVersion(base));
  EXPECT_NE(base, otherBytes);
  EXPECT_NE(base, noThumbnail);
  EXPECT_NE(base, later);
  EXPECT_NE(base, otherDoc);
}

TEST(HistoryStep, DefaultsAndEquality) {
  const HistoryStep open(QStringLiteral("id"), QStringLiteral("Open"), EditDoc{});
  EXPECT_EQ(open.label(), QStringLiteral("Open"));
  EXPECT_FALSE(open.detail);
  EXPECT_TRUE(open.createdAt.isValid());
  HistoryStep detailed = open;
  detailed.detail = QStringLiteral("");
  EXPECT_NE(open, detailed);
}

TEST(HistoryChange, SameLabelSharesIdentityNotEquality) {
  // The two changes differ only in their third value, so the id cannot depend on it while equality
  // must.
  const HistoryChange a{QStringLiteral("Exposure"), QStringLiteral("0.00"), QStringLiteral("+0.50")};
  const HistoryChange b{QStringLiteral("Exposure"), QStringLiteral("0.00"), QStringLiteral("+0.70")};
  EXPECT_EQ(a.id(), b.id());
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vornel::bridge
