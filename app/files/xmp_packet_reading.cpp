#include "files/xmp_packet_reading.h"

#include "files/xmp_packet.h"

#include <QList>
#include <QXmlStreamReader>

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
  explicit PacketTextReader(const QByteArray &packet) : xml_(packet) {}

  std::optional<PacketContent> read() {
    while (!xml_.atEnd()) {
      switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement: start(); break;
        case QXmlStreamReader::EndElement: end(); break;
        case QXmlStreamReader::Characters: text(); break;
        case QXmlStreamReader::Comment: content_.besideMarks << QStringLiteral("<!--%1-->").arg(xml_.text()); break;
        case QXmlStreamReader::ProcessingInstruction:
          content_.besideMarks
              << QStringLiteral("<?%1 %2?>").arg(xml_.processingInstructionTarget(), xml_.processingInstructionData());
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
    open_.append(role);
    if (role == PacketRole::rating || role == PacketRole::label) {
      markText_.clear();
      // Qualifiers of a mark are metadata of their own: an edit that drops
      // them shows here.
      QString qualifiers;
      for (const QXmlStreamAttribute &attribute : xml_.attributes()) qualifiers += attributeText(attribute);
      if (!qualifiers.isEmpty()) content_.besideMarks << QStringLiteral("<mark") + qualifiers + QLatin1Char('>');
      return;
    }
    QString element = QLatin1Char('<') + expandedName(xml_.namespaceUri(), xml_.name());
    for (const QXmlStreamAttribute &attribute : xml_.attributes()) {
      const PacketRole mark = markRole(attribute.namespaceUri(), attribute.name());
      if (role == PacketRole::description && mark != PacketRole::other)
        setMark(mark, attribute.value().toString());
      else
        element += attributeText(attribute);
    }
    content_.besideMarks << element + QLatin1Char('>');
  }

  void end() {
    const PacketRole role = open_.takeLast();
    if (role == PacketRole::rating || role == PacketRole::label)
      setMark(role, markText_);
    else
      content_.besideMarks << QStringLiteral("</>");
  }

  void text() {
    if (xml_.isWhitespace()) return;
    if (parentRole() == PacketRole::rating || parentRole() == PacketRole::label)
      markText_ += xml_.text();
    else
      content_.besideMarks << xml_.text().toString();
  }

  void setMark(PacketRole mark, const QString &value) {
    (mark == PacketRole::rating ? content_.rating : content_.label) = value;
  }

  QXmlStreamReader xml_;
  PacketContent content_;
  QList<PacketRole> open_;
  QString markText_;
  bool sawRdf_ = false;
};

}  // namespace

library::PhotoCullState PacketContent::cull() const {
  return library::PhotoCullState(rating ? parseXmpInteger(*rating).value_or(0) : 0,
                                 cullFlagFromLabel(label.value_or(QString())));
}

std::optional<PacketContent> readPacketText(const QByteArray &packet) { return PacketTextReader(packet).read(); }

}  // namespace vornel::bridge::xmp
