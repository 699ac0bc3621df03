#include "files/xmp_packet_reading.h"

#include "files/xmp_packet.h"

#include <QList>
#include <QXmlStreamReader>

#include <algorithm>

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

QString expandedName(QStringView namespaceUri, QStringView name) {
  return QStringLiteral("{%1}%2").arg(namespaceUri, name);
}

QString attributeText(const QXmlStreamAttribute &attribute) {
  return QStringLiteral(" %1=\"%2\"").arg(expandedName(attribute.namespaceUri(), attribute.name()), attribute.value());
}

class PacketTextReader {
 public:
  PacketTextReader(const QByteArray &packet, bool keepRest) : xml_(packet), keepRest_(keepRest) {}

  std::optional<PacketContent> read() {
    while (!xml_.atEnd()) {
      switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement: start(); break;
        case QXmlStreamReader::EndElement: end(); break;
        case QXmlStreamReader::Characters: text(); break;
        case QXmlStreamReader::Comment: keep([&] { return QStringLiteral("<!--%1-->").arg(xml_.text()); }); break;
        case QXmlStreamReader::ProcessingInstruction:
          keep([&] {
            return QStringLiteral("<?%1 %2?>")
                .arg(xml_.processingInstructionTarget(), xml_.processingInstructionData());
          });
          break;
        // A document type may declare entities and default attributes that
        // change what names and values read as, and XMP readers refuse one;
        // this XML reader even takes one after the root element, or two.
        // Such a packet is not plain XML: it is not read, and no edit is
        // checked against it.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference: return std::nullopt;
        default: break;
      }
    }
    if (xml_.hasError() || !sawRdf_) return std::nullopt;
    return content_;
  }

 private:
  PacketRole parentRole() const { return open_.isEmpty() ? PacketRole::other : open_.last(); }
  static bool isMark(PacketRole role) { return role == PacketRole::rating || role == PacketRole::label; }

  // Adds to what stands beside the marks, when that is read at all.
  template <typename Text>
  void keep(const Text &text) {
    if (keepRest_) content_.besideMarks << text();
  }

  void start() {
    const PacketRole parent = parentRole();
    PacketRole role = PacketRole::other;
    if (xml_.namespaceUri() == rdfNamespaceName && xml_.name() == u"RDF") {
      role = PacketRole::rdfRoot;
      sawRdf_ = true;
    } else if (parent == PacketRole::rdfRoot && xml_.namespaceUri() == rdfNamespaceName &&
               xml_.name() == u"Description") {
      role = PacketRole::description;
    } else if (parent == PacketRole::description) {
      role = markRole(xml_.namespaceUri(), xml_.name());
    }
    // Qualifiers of a mark, or a structure inside it, are metadata of their
    // own that a plain value would lose.
    if (isMark(parent) || (isMark(role) && !xml_.attributes().isEmpty())) content_.plainMarks = false;
    if (parent == PacketRole::description || (parent == PacketRole::rdfRoot && role != PacketRole::description))
      content_.holdsMetadata = true;
    open_.append(role);
    if (isMark(role)) {
      markText_.clear();
      // An edit that drops qualifiers shows here too.
      if (!xml_.attributes().isEmpty())
        keep([&] {
          QString qualifiers;
          for (const QXmlStreamAttribute &attribute : xml_.attributes()) qualifiers += attributeText(attribute);
          return QStringLiteral("<mark") + qualifiers + QLatin1Char('>');
        });
      return;
    }
    QString element = keepRest_ ? QLatin1Char('<') + expandedName(xml_.namespaceUri(), xml_.name()) : QString();
    for (const QXmlStreamAttribute &attribute : xml_.attributes()) {
      const PacketRole mark = markRole(attribute.namespaceUri(), attribute.name());
      if (role == PacketRole::description && mark != PacketRole::other) {
        setMark(mark, attribute.value().toString());
        continue;
      }
      if (role == PacketRole::description &&
          !(attribute.namespaceUri() == rdfNamespaceName && attribute.name() == u"about"))
        content_.holdsMetadata = true;
      if (keepRest_) element += attributeText(attribute);
    }
    keep([&] { return element + QLatin1Char('>'); });
  }

  void end() {
    const PacketRole role = open_.takeLast();
    if (isMark(role))
      setMark(role, markText_);
    else
      keep([] { return QStringLiteral("</>"); });
  }

  void text() {
    if (xml_.isWhitespace()) return;
    if (isMark(parentRole()))
      markText_ += xml_.text();
    else
      keep([&] { return xml_.text().toString(); });
  }

  void setMark(PacketRole mark, const QString &value) {
    (mark == PacketRole::rating ? content_.rating : content_.label) = value;
  }

  QXmlStreamReader xml_;
  const bool keepRest_;
  PacketContent content_;
  QList<PacketRole> open_;
  QString markText_;
  bool sawRdf_ = false;
};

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

std::optional<PacketContent> readPacketText(const QByteArray &packet) { return PacketTextReader(packet, true).read(); }

std::optional<PacketContent> readPacketMarks(const QByteArray &packet) {
  return PacketTextReader(packet, false).read();
}

}  // namespace vornel::bridge::xmp
