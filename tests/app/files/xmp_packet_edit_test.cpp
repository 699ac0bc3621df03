/*
 * Exercises withBasicProperty, which sets one property of the basic XMP namespace in a packet's
 * text and hands back the edited bytes, or nullopt when it declines. Expected results are whole
 * packets compared byte for byte, so a changed space or quote fails just as a wrong value does.
 * packet() puts the same head and tail around a body, so that input and expectation differ only
 * where their bodies do. Edits that succeed come first, then escaping, then the texts that are
 * declined.
 */
#include "files/xmp_packet_edit.h"

#include <gtest/gtest.h>

namespace vornel::bridge::xmp {
namespace {

// The ending ns#"> and the line break after it matter below: the test without descriptions finds
// its insertion point by that text, and expects the break to follow what was inserted.
constexpr char head[] =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
// The single space before the closing rdf:RDF tag is part of the text the escaping test searches
// for when it builds its expectation.
constexpr char tail[] =
    " </rdf:RDF>\n"
    "</x:xmpmeta>";

// The body is pasted in as it stands, so it brings its own indentation and final line break.
// Converting head first is needed because two C strings cannot be joined with a plus.
QByteArray packet(const char *body) { return QByteArray(head) + body + tail; }

// The rating becomes 2 in all these cases, so the form of the packet alone decides what is edited.
// A rating that exists keeps its place, its quotes and its prefix. A new attribute goes after the
// last one of its description and repeats the whitespace before that one: a line break and four
// spaces before CreatorTool come again before Rating, while a single space stays a single space.
TEST(XmpPacketEdit, SetsTheRatingAndLeavesEveryOtherByte) {
  struct Case {
    const char *name;
    // Bodies only; the loop wraps them, and the wrapper is part of what gets compared.
    const char *before;
    const char *after;
  };
  // The cases also fix how the prefix of a new rating is chosen. A description that already
  // declares the namespace is preferred, even if it is the second one. Failing that, a prefix
  // bound deeper inside is declared again on the first description, and with no prefix at all xmp
  // is introduced. The default namespace cannot serve an attribute, because an attribute without a
  // prefix belongs to no namespace, so there the rating becomes an element.
  const Case cases[] = {
      {"attribute in place: only its value changes",
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
       "    xmp:Rating=\"5\" xmp:Label=\"Red\"/>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
       "    xmp:Rating=\"2\" xmp:Label=\"Red\"/>\n"},
      {"absent: a line of its own after the description's last attribute",
       "  <rdf:Description rdf:about=\"\"\n"
       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
       "    xmp:CreatorTool=\"Other\">\n"
       "   <xmp:Identifier><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></xmp:Identifier>\n"
       "  </rdf:Description>\n",
       "  <rdf:Description rdf:about=\"\"\n"
       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
       "    xmp:CreatorTool=\"Other\"\n"
       "    xmp:Rating=\"2\">\n"
       "   <xmp:Identifier><rdf:Bag><rdf:li>a</rdf:li></rdf:Bag></xmp:Identifier>\n"
       "  </rdf:Description>\n"},
      {"absent, namespace undeclared: declared with it, in the first description",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
       "   <dc:format>image/jpeg</dc:format>\n"
       "  </rdf:Description>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\">\n"
       "   <dc:format>image/jpeg</dc:format>\n"
       "  </rdf:Description>\n"},
      {"absent: the description that declares the namespace",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/>\n"
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Other\"/>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/>\n"
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Other\" "
       "xmp:Rating=\"2\"/>\n"},
      {"property element: its text changes",
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
       "   <xmp:CreatorTool>Other</xmp:CreatorTool>\n"
       "   <xmp:Rating>5</xmp:Rating>\n"
       "  </rdf:Description>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
       "   <xmp:CreatorTool>Other</xmp:CreatorTool>\n"
       "   <xmp:Rating>2</xmp:Rating>\n"
       "  </rdf:Description>\n"},
      {"an empty property element: given a text",
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating/></rdf:Description>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating>2</xmp:Rating>"
       "</rdf:Description>\n"},
      {"another prefix, single quotes: only the value changes",
       "  <rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/' xap:Rating='5' "
       "xap:CreatorTool='Other'/>\n",
       "  <rdf:Description rdf:about='' xmlns:xap='http://ns.adobe.com/xap/1.0/' xap:Rating='2' "
       "xap:CreatorTool='Other'/>\n"},
      {"absent: the prefix another description binds to the namespace, not a second one",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/>\n"
       "  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:CreatorTool=\"Other\"/>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/jpeg\"/>\n"
       "  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:CreatorTool=\"Other\" "
       "xap:Rating=\"2\"/>\n"},
      {"absent, bound only where a property's structure was: declared again under that prefix",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
       "   <dc:source><rdf:Description xmlns:ns0=\"http://ns.adobe.com/xap/1.0/\" ns0:Nickname=\"n\"/></dc:source>\n"
       "  </rdf:Description>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
       "xmlns:ns0=\"http://ns.adobe.com/xap/1.0/\" ns0:Rating=\"2\">\n"
       "   <dc:source><rdf:Description xmlns:ns0=\"http://ns.adobe.com/xap/1.0/\" ns0:Nickname=\"n\"/></dc:source>\n"
       "  </rdf:Description>\n"},
      {"the default namespace alone: an element in it",
       "  <rdf:Description rdf:about=\"\">\n   <Label xmlns=\"http://ns.adobe.com/xap/1.0/\">Red</Label>\n"
       "  </rdf:Description>\n",
       "  <rdf:Description rdf:about=\"\"><Rating xmlns=\"http://ns.adobe.com/xap/1.0/\">2</Rating>\n"
       "   <Label xmlns=\"http://ns.adobe.com/xap/1.0/\">Red</Label>\n  </rdf:Description>\n"},
      {"a rating of another schema is not ours",
       "  <rdf:Description rdf:about=\"\" xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"\n"
       "    MicrosoftPhoto:Rating=\"99\"/>\n",
       "  <rdf:Description rdf:about=\"\" xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"\n"
       "    MicrosoftPhoto:Rating=\"99\"\n"
       "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
       "    xmp:Rating=\"2\"/>\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The result is an optional compared with plain bytes: a refusal is unequal to the expectation
    // and fails the case without being dereferenced.
    EXPECT_EQ(withBasicProperty(packet(c.before), "Rating", QStringLiteral("2")), packet(c.after));
  }
}

// With an empty body, nothing but a line break lies between the opening and the closing rdf:RDF
// tag. The new description is expected directly behind the opening tag, carrying the namespace
// declaration its rating needs.
TEST(XmpPacketEdit, APacketWithoutDescriptionsTakesOne) {
  QByteArray expected = packet("");
  // QByteArray::replace changes all occurrences, so the search text must be unique. It is: ns#">
  // stands only at the end of the rdf:RDF tag.
  expected.replace("ns#\">",
                   "ns#\"><rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                   "xmp:Rating=\"2\"/>");
  EXPECT_EQ(withBasicProperty(packet(""), "Rating", QStringLiteral("2")), expected);
}

// The value lands in a double-quoted attribute, so the quote, the ampersand and the less-than sign
// must be escaped, while XML lets the greater-than sign stand. The description inside the comment
// comes first in the text and must not be mistaken for the place to edit.
TEST(XmpPacketEdit, ValuesAreEscapedAndWrappersAndCommentsStay) {
  // The byte-order mark in the opening xpacket line and the run of spaces before the closing one
  // are there to be kept.
  const QByteArray before = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n" +
                            packet(
                                "  <!-- <rdf:Description xmp:Label=\"no\"> -->\n"
                                "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"/>\n") +
                            "\n                                \n<?xpacket end=\"w\"?>";
  const auto after = withBasicProperty(before, "Label", QStringLiteral("a \"b\" & <c>"));
  ASSERT_TRUE(after);
  QByteArray expected = before;
  // The search text matches the real description alone; the one in the comment ends with a comment
  // close and not with a self-closing tag before rdf:RDF.
  expected.replace("/>\n </rdf:RDF>", " xmp:Label=\"a &quot;b&quot; &amp; &lt;c>\"/>\n </rdf:RDF>");
  EXPECT_EQ(*after, expected);
}

// Declining is the right result wherever an edit could leave broken markup, or two ratings of the
// same namespace in one packet.
TEST(XmpPacketEdit, TextItCannotFollowOrPlaceIsRefused) {
  // In the third text the open quote swallows the rest of the packet, as the tail holds no double
  // quote to end it. The two numeric references further down, hexadecimal 2F and decimal 47, both
  // stand for the slash that ends the namespace, so an XML parser sees the basic namespace where a
  // plain text search does not.
  const QByteArray cases[] = {
      packet("  <rdf:Description rdf:about=\"\">\n"),                  // never closed
      packet("  <rdf:Description rdf:about=\"\"></rdf:Descr>\n"),      // wrong closing tag
      packet("  <rdf:Description rdf:about=\"\" xmp:Rating=\"1/>\n"),  // open quote
      // No description, and no room for one.
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>"
      "</x:xmpmeta>",
      // A second prefix for the namespace would be needed: the one the packet
      // binds to it is bound to another namespace elsewhere.
      packet("  <rdf:Description xmlns:a=\"urn:other\" a:b=\"1\"/>\n"
             "  <rdf:Description><dc:source xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
             "xmlns:a=\"http://ns.adobe.com/xap/1.0/\">x</dc:source></rdf:Description>\n"),
      // `xmp` bound to another namespace, and no other prefix for the basic one.
      packet("  <rdf:Description xmlns:xmp=\"urn:other\" xmp:Rating=\"1\"/>\n"),
      packet("  <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"1\">"
             "<xmp:Rating>1</xmp:Rating></rdf:Description>\n"),  // twice
      // The basic namespace behind a reference: its rating would stay beside
      // the new one.
      packet("  <rdf:Description xmlns:a=\"http://ns.adobe.com/xap/1.0&#x2F;\" a:Rating=\"1\"/>\n"),
      packet("  <rdf:Description xmlns:a=\"http://ns.adobe.com/xap/1.0&#47;\" a:Rating=\"1\"/>\n"
             "  <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"/>\n"),
      "<!DOCTYPE x:xmpmeta [<!ENTITY basic \"http://ns.adobe.com/xap/1.0/\">]>" +
          packet("  <rdf:Description xmlns:a=\"&basic;\" a:Rating=\"1\"/>\n"),
      packet("  <rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"1\"/>\n") +
          "<!DOCTYPE x:xmpmeta>",
  };
  for (const QByteArray &text : cases) {
    // These cases have no names, so the text itself identifies a failure.
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(withBasicProperty(text, "Rating", QStringLiteral("2")), std::nullopt);
  }
}

}  // namespace
}  // namespace vornel::bridge::xmp
