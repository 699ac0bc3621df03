#include "files/xmp_packet_reading.h"

#include "files/xmp_packet.h"
#include "files/xmp_packet_scan.h"

#include <QCryptographicHash>

#include <QList>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace vornel::bridge::xmp {

namespace {

const QString rdfNamespaceName = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString basicNamespaceName = QStringLiteral("http://ns.adobe.com/xap/1.0/");

enum class PacketRole { other, rdfRoot, description, rating, label };

// The mark a name of the basic namespace stands for, if any.
PacketRole markRole(QStringView namespaceUri, QStringView name) {
  if (namespaceUri != basicNamespaceName) return PacketRole::other;
  if (name == u"Rating") return PacketRole::rating;
  if (name == u"Label") return PacketRole::label;
  return PacketRole::other;
}

void appendExpandedName(QString &text, QStringView namespaceUri, QStringView name) {
  text += u'{';
  text += namespaceUri;
  text += u'}';
  text += name;
}

void appendAttributes(QString &text, const QXmlStreamAttributes &attributes) {
  for (const QXmlStreamAttribute &attribute : attributes) {
    text += u' ';
    appendExpandedName(text, attribute.namespaceUri(), attribute.name());
    text += u"=\"";
    text += attribute.value();
    text += u'"';
  }
}

// Whether the packet is UTF-8 text as far as its bytes and its declaration
// go. The XML reader would take a packet in UTF-16, or one that declares
// another encoding, in its own way, which neither the edit of its bytes nor
// other programs' readers follow: such a packet is not read.
bool isUtf8Text(const QByteArray &packet) { return !packet.contains('\0') && QByteArrayView(packet).isValidUtf8(); }

bool declaresUtf8(QStringView encoding) {
  return encoding.isEmpty() || encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0;
}

class PacketTextReader {
 public:
  PacketTextReader(const QByteArray &packet, bool keepRest)
      : xml_(packet), keepRest_(keepRest), digest_(QCryptographicHash::Sha256) {}

  std::optional<PacketContent> read() {
    while (!xml_.atEnd()) {
      if (!step(xml_.readNext())) return std::nullopt;
    }
    if (xml_.hasError() || !sawRdf_) return std::nullopt;
    if (keepRest_) content_.besideMarks = digest_.result();
    return content_;
  }

 private:
  // False where the packet is not read.
  bool step(QXmlStreamReader::TokenType token) {
    switch (token) {
      case QXmlStreamReader::StartDocument: return declaresUtf8(xml_.documentEncoding());
      case QXmlStreamReader::StartElement: start(); return true;
      case QXmlStreamReader::EndElement: end(); return true;
      case QXmlStreamReader::Characters: return text();
      case QXmlStreamReader::Comment:
      case QXmlStreamReader::ProcessingInstruction: aside(); return true;
      // A document type may declare entities and default attributes that
      // change what names and values read as, and XMP readers refuse one;
      // this XML reader even takes one after the root element, or two.
      // Such a packet is not plain XML: it is not read, and no edit is
      // checked against it.
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference: return false;
      default: return true;
    }
  }

  PacketRole parentRole() const { return open_.isEmpty() ? PacketRole::other : open_.last(); }
  static bool isMark(PacketRole role) { return role == PacketRole::rating || role == PacketRole::label; }

  // Adds to what stands beside the marks, when that is read at all.
  void keep(QStringView text) {
    if (!keepRest_) return;
    if (!heldDescription_.isEmpty()) digestEntry(std::exchange(heldDescription_, QString()));
    digestEntry(text);
  }

  void digestEntry(QStringView entry) {
    digest_.addData(QByteArrayView(reinterpret_cast<const char *>(entry.utf16()), entry.size() * 2));
    // A separator no text holds: XML has no character zero.
    digest_.addData(QByteArrayView("\0\0", 2));
  }

  // A comment or processing instruction: inside a mark it is more than a
  // text, which a rewritten mark would lose.
  void aside() {
    if (isMark(parentRole())) content_.plainMarks = false;
    if (!keepRest_) return;
    const bool comment = xml_.tokenType() == QXmlStreamReader::Comment;
    entry_.clear();
    entry_ += comment ? QStringView(u"<!--") : QStringView(u"<?");
    entry_ += comment ? xml_.text() : xml_.processingInstructionTarget();
    entry_ += u' ';
    entry_ += xml_.processingInstructionData();
    keep(entry_);
  }

  PacketRole roleOf(PacketRole parent) {
    if (xml_.namespaceUri() == rdfNamespaceName && xml_.name() == u"RDF") {
      sawRdf_ = true;
      return PacketRole::rdfRoot;
    }
    if (parent == PacketRole::rdfRoot && xml_.namespaceUri() == rdfNamespaceName && xml_.name() == u"Description")
      return PacketRole::description;
    if (parent == PacketRole::description) return markRole(xml_.namespaceUri(), xml_.name());
    return PacketRole::other;
  }

  void start() {
    const PacketRole parent = parentRole();
    const PacketRole role = roleOf(parent);
    // Qualifiers of a mark, or a structure inside it, are metadata of their
    // own that a plain value would lose.
    if (isMark(parent) || (isMark(role) && !xml_.attributes().isEmpty())) content_.plainMarks = false;
    open_.append(role);
    if (isMark(role)) {
      markText_.clear();
      // An edit that drops qualifiers shows here too.
      if (keepRest_ && !xml_.attributes().isEmpty()) {
        entry_.clear();
        entry_ += u"<mark";
        appendAttributes(entry_, xml_.attributes());
        keep(entry_);
      }
      return;
    }
    QXmlStreamAttributes kept;
    for (const QXmlStreamAttribute &attribute : xml_.attributes()) {
      const PacketRole mark = markRole(attribute.namespaceUri(), attribute.name());
      if (role == PacketRole::description && mark != PacketRole::other)
        setMark(mark, attribute.value().toString());
      else
        kept.append(attribute);
    }
    if (!keepRest_) return;
    entry_.clear();
    entry_ += u'<';
    appendExpandedName(entry_, xml_.namespaceUri(), xml_.name());
    appendAttributes(entry_, kept);
    if (role == PacketRole::description && holdsNothing(kept))
      heldDescription_ = entry_;
    else
      keep(entry_);
  }

  // A description with no attribute but an empty rdf:about holds no
  // metadata of its own until something is found inside it.
  static bool holdsNothing(const QXmlStreamAttributes &attributes) {
    return attributes.isEmpty() || (attributes.size() == 1 && attributes.first().namespaceUri() == rdfNamespaceName &&
                                    attributes.first().name() == u"about" && attributes.first().value().isEmpty());
  }

  void end() {
    const PacketRole role = open_.takeLast();
    if (isMark(role))
      setMark(role, markText_);
    else if (role == PacketRole::description && !heldDescription_.isEmpty())
      heldDescription_.clear();
    else
      keep(u"</>");
  }

  // Text beside the properties of a description, or beside the descriptions,
  // is no RDF: XMP readers refuse the packet, and it is not read here either.
  bool text() {
    if (xml_.isWhitespace()) return true;
    const PacketRole parent = parentRole();
    if (parent == PacketRole::rdfRoot || parent == PacketRole::description) return false;
    if (isMark(parent))
      markText_ += xml_.text();
    else
      keep(xml_.text());
    return true;
  }

  void setMark(PacketRole mark, const QString &value) {
    (mark == PacketRole::rating ? content_.rating : content_.label) = value;
  }

  QXmlStreamReader xml_;
  const bool keepRest_;
  QCryptographicHash digest_;
  PacketContent content_;
  QList<PacketRole> open_;
  QString markText_;
  // The entry being made, its room kept from one to the next.
  QString entry_;
  // The start of a description that holds nothing yet, kept back until
  // something inside it is.
  QString heldDescription_;
  bool sawRdf_ = false;
};

std::optional<PacketContent> readPacket(const QByteArray &packet, bool keepRest, ShapeJudge withinBounds) {
  // The shape first: a walk stops at the first bound a packet passes.
  if (!(withinBounds ? withinBounds(packet) : walkMarkup(packet)) || !isUtf8Text(packet)) return std::nullopt;
  return PacketTextReader(packet, keepRest).read();
}

}  // namespace

int starsOfRating(QStringView text) {
  // XMP holds a rating as a real number; a whole one has its stars, however
  // many zeros follow the point.
  QStringView whole = text.trimmed();
  if (const qsizetype point = whole.indexOf(u'.'); point >= 0) {
    const QStringView fraction = whole.sliced(point + 1);
    if (!std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; })) return 0;
    whole = whole.first(point);
  }
  return library::PhotoCullState(parseXmpInteger(whole).value_or(0), library::CullFlag::none).rating;
}

library::PhotoCullState PacketContent::cull() const {
  return library::PhotoCullState(rating ? starsOfRating(*rating) : 0, cullFlagFromLabel(label.value_or(QString())));
}

std::optional<PacketContent> readPacketText(const QByteArray &packet, ShapeJudge withinBounds) {
  return readPacket(packet, true, withinBounds);
}

std::optional<PacketContent> readPacketMarks(const QByteArray &packet, ShapeJudge withinBounds) {
  return readPacket(packet, false, withinBounds);
}

}  // namespace vornel::bridge::xmp
