/*
 * Checks how a new packet's text is made: the full template for given marks and a given moment,
 * the timestamp format it uses, and the rule that decides which label a flag stores.
 */
#include "files/xmp_packet.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace vornel::bridge::xmp {
namespace {

using library::CullFlag;
using library::PhotoCullState;

// Passing the moment in makes the date predictable, so the whole text can be compared. The offset
// of 3600 seconds appears as +01:00.
TEST(XmpPacket, NewPacketIsTheTemplateByteForByte) {
  const QDateTime moment(QDate(2026, 3, 9), QTime(7, 5, 4), QTimeZone(3600));
  EXPECT_EQ(createXmpContent(PhotoCullState(3, CullFlag::reject), moment).toUtf8(),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                       "  <rdf:Description rdf:about=\"\"\n"
                       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                       "    xmp:Rating=\"3\"\n"
                       "    xmp:Label=\"Rejected\"\n"
                       "    xmp:MetadataDate=\"2026-03-09T07:05:04+01:00\">\n"
                       "  </rdf:Description>\n"
                       " </rdf:RDF>\n"
                       "</x:xmpmeta>"));
}

TEST(XmpPacket, TimestampsCarryTheirOffset) {
  const QDate date(2026, 12, 31);
  // The 900 milliseconds are cut off and not rounded: the second stays 58.
  const QTime time(23, 59, 58, 900);
  EXPECT_EQ(rfc3339Timestamp(QDateTime(date, time, QTimeZone(0))), "2026-12-31T23:59:58Z");
  // 5 * 3600 + 1800 is 19800 seconds, or +05:30, which shows that the minutes of an offset
  // survive. An offset of zero is written as Z.
  EXPECT_EQ(rfc3339Timestamp(QDateTime(date, time, QTimeZone(5 * 3600 + 1800))), "2026-12-31T23:59:58+05:30");
  EXPECT_EQ(rfc3339Timestamp(QDateTime(date, time, QTimeZone(-3 * 3600))), "2026-12-31T23:59:58-03:00");
}

// nullopt leaves the stored label as it is, while an empty string clears it. Without a flag, Red
// is therefore kept, but Pick and Rejected, which are flags themselves, are cleared. A flag that
// is set replaces whatever label was there.
TEST(XmpPacket, NoFlagKeepsAColourLabelButClearsOurOwn) {
  EXPECT_EQ(labelToStore(CullFlag::none, QStringLiteral("Red")), std::nullopt);
  EXPECT_EQ(labelToStore(CullFlag::none, QStringLiteral("Pick")), QString());
  EXPECT_EQ(labelToStore(CullFlag::none, QStringLiteral("Rejected")), QString());
  EXPECT_EQ(labelToStore(CullFlag::none, std::nullopt), QString());
  EXPECT_EQ(labelToStore(CullFlag::pick, QStringLiteral("Red")), QStringLiteral("Pick"));
  EXPECT_EQ(labelToStore(CullFlag::reject, std::nullopt), QStringLiteral("Rejected"));
}

}  // namespace
}  // namespace vornel::bridge::xmp
