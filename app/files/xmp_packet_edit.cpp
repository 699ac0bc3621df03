#include "files/xmp_packet_edit.h"

#include "files/xmp_packet_scan.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <optional>

namespace vornel::bridge::xmp {

namespace {

const QByteArray rdfNamespace = QByteArrayLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QByteArray basicNamespace = QByteArrayLiteral("http://ns.adobe.com/xap/1.0/");
const QByteArray basicPrefix = QByteArrayLiteral("xmp");

struct Description {
  StartTag tag;
  // A prefix bound to the basic namespace where the description stands:
  // `xmp` when it is one, else the one bound last.
  std::optional<QByteArray> basicPrefixInScope;
};

// One place where the property stands.
struct Occurrence {
  int description = 0;
  bool element = false;  // a property element, else an attribute of the description
  // An attribute's value between its quotes; an element's content, or for an
  // empty element written as one tag, the tag from the end of its name.
  Span value;
  char quote = '"';
  QByteArrayView elementName;
  bool selfClosing = false;
  // An element with elements inside: a structure, which a text would lose.
  bool structured = false;
};

// The top-level descriptions of a packet, where the properties stand, and
// the prefixes the packet binds.
struct Layout {
  QList<Description> descriptions;
  QList<Occurrence> occurrences;
  // Bound to the basic namespace anywhere, in the order they are first met.
  QList<QByteArray> basicPrefixes;
  // Bound to another namespace anywhere.
  QSet<QByteArray> otherPrefixes;
  // The default namespace is the basic one somewhere.
  bool basicAsDefault = false;
  // Just inside the first rdf:RDF that can take a new description.
  std::optional<qsizetype> rdfContent;
};

// The namespaces in scope as the markup is walked: one table changed on the
// way in and undone on the way out, so that the cost of an element is that
// of its own declarations however deep it stands.
class NamespaceScope {
 public:
  void enter(const QByteArray &text, const StartTag &tag) {
    marks_.append(undo_.size());
    for (const Attribute &attribute : tag.attributes) {
      if (!attribute.declaresNamespace()) continue;
      const QByteArray prefix = attribute.declaredPrefix().toByteArray();
      const auto previous = bound_.constFind(prefix);
      undo_.append({prefix, previous == bound_.cend() ? std::nullopt : std::optional(*previous)});
      bind(prefix, text.sliced(attribute.value.start, attribute.value.end - attribute.value.start));
    }
  }

  void leave() {
    const qsizetype mark = marks_.takeLast();
    while (undo_.size() > mark) {
      const Undo undo = undo_.takeLast();
      if (undo.previous)
        bind(undo.prefix, *undo.previous);
      else
        unbind(undo.prefix);
    }
  }

  QByteArray uri(QByteArrayView prefix) const { return bound_.value(prefix.toByteArray()); }

  std::optional<QByteArray> basicPrefix() const {
    if (bound_.value(xmp::basicPrefix) == basicNamespace) return xmp::basicPrefix;
    if (basicBound_.isEmpty()) return std::nullopt;
    return basicBound_.last();
  }

 private:
  struct Undo {
    QByteArray prefix;
    std::optional<QByteArray> previous;
  };

  void bind(const QByteArray &prefix, const QByteArray &uri) {
    unbind(prefix);
    bound_.insert(prefix, uri);
    if (uri == basicNamespace && !prefix.isEmpty()) basicBound_.append(prefix);
  }

  void unbind(const QByteArray &prefix) {
    if (bound_.take(prefix) == basicNamespace) basicBound_.removeOne(prefix);
  }

  QHash<QByteArray, QByteArray> bound_;
  QList<QByteArray> basicBound_;
  QList<Undo> undo_;
  QList<qsizetype> marks_;
};

struct ExpandedName {
  QByteArray space;
  QByteArrayView local;
  bool operator==(const ExpandedName &) const = default;
};

// Attributes without a prefix belong to no namespace; elements without one
// to the default namespace.
ExpandedName expand(QByteArrayView qualified, const NamespaceScope &scope, bool isAttribute) {
  const qsizetype colon = qualified.indexOf(':');
  if (colon < 0) return {isAttribute ? QByteArray() : scope.uri({}), qualified};
  return {scope.uri(qualified.first(colon)), qualified.sliced(colon + 1)};
}

bool isProperty(QByteArrayView localName, const ExpandedName &name) {
  return name.space == basicNamespace && name.local == localName;
}

enum class Role { other, rdfRoot, description, property };

// Follows the packet's elements to find its top-level descriptions and the
// property `localName` of the basic namespace on them, as attributes or
// property elements, in one pass.
class LayoutReader : public MarkupVisitor {
 public:
  LayoutReader(const QByteArray &text, QByteArrayView localName) : text_(text), localName_(localName) {}

  std::optional<Layout> read() {
    if (!walkMarkup(text_, this)) return std::nullopt;
    return layout_;
  }

 private:
  struct OpenElement {
    Role role = Role::other;
    int description = -1;
    qsizetype occurrence = -1;
  };

  bool startElement(const StartTag &tag) override {
    if (!noteDeclarations(tag)) return false;
    scope_.enter(text_, tag);
    const OpenElement parent = open_.isEmpty() ? OpenElement() : open_.last();
    if (parent.role == Role::property) layout_.occurrences[parent.occurrence].structured = true;
    const ExpandedName name = expand(tag.name, scope_, false);
    OpenElement element;
    if (name == ExpandedName{rdfNamespace, "RDF"}) {
      element.role = Role::rdfRoot;
      if (!layout_.rdfContent && !tag.selfClosing) layout_.rdfContent = tag.whole.end;
    } else if (parent.role == Role::rdfRoot && name == ExpandedName{rdfNamespace, "Description"}) {
      element.role = Role::description;
      element.description = int(layout_.descriptions.size());
      layout_.descriptions.append({tag, scope_.basicPrefix()});
      noteAttributes(tag, element.description);
    } else if (parent.role == Role::description && isProperty(localName_, name)) {
      element.role = Role::property;
      element.occurrence = layout_.occurrences.size();
      Occurrence occurrence;
      occurrence.description = parent.description;
      occurrence.element = true;
      occurrence.elementName = tag.name;
      occurrence.selfClosing = tag.selfClosing;
      occurrence.value = tag.selfClosing ? Span{tag.attributesEnd, tag.whole.end} : Span{tag.whole.end, 0};
      layout_.occurrences.append(occurrence);
    }
    open_.append(element);
    return true;
  }

  void endElement(Span endTag) override {
    const OpenElement closed = open_.takeLast();
    if (closed.role == Role::property && !layout_.occurrences[closed.occurrence].selfClosing)
      layout_.occurrences[closed.occurrence].value.end = endTag.start;
    scope_.leave();
  }

  // Every prefix the packet binds, and to what. A reference in a namespace
  // name reads as the character it stands for to an XML reader, and
  // otherwise to the XMP toolkit: compared as text here, a property of the
  // basic namespace under another prefix could pass unseen and end up in
  // the packet twice.
  bool noteDeclarations(const StartTag &tag) {
    for (const Attribute &attribute : tag.attributes) {
      if (!attribute.declaresNamespace()) continue;
      const QByteArrayView uri =
          QByteArrayView(text_).sliced(attribute.value.start, attribute.value.end - attribute.value.start);
      if (uri.contains('&')) return false;
      const QByteArray prefix = attribute.declaredPrefix().toByteArray();
      if (uri != basicNamespace)
        layout_.otherPrefixes.insert(prefix);
      else if (prefix.isEmpty())
        layout_.basicAsDefault = true;
      else if (!layout_.basicPrefixes.contains(prefix))
        layout_.basicPrefixes.append(prefix);
    }
    return true;
  }

  void noteAttributes(const StartTag &tag, int description) {
    for (const Attribute &attribute : tag.attributes) {
      if (!isProperty(localName_, expand(attribute.name, scope_, true))) continue;
      Occurrence occurrence;
      occurrence.description = description;
      occurrence.value = attribute.value;
      occurrence.quote = attribute.quote;
      layout_.occurrences.append(occurrence);
    }
  }

  const QByteArray &text_;
  const QByteArrayView localName_;
  Layout layout_;
  NamespaceScope scope_;
  QList<OpenElement> open_;
};

std::optional<Layout> layoutOf(const QByteArray &text, QByteArrayView localName) {
  return LayoutReader(text, localName).read();
}

// The value as the text of an attribute in `quote`s, or of an element when
// `quote` is 0.
QByteArray escapedValue(const QString &value, char quote) {
  QByteArray escaped;
  for (const char c : value.toUtf8()) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>' && quote == 0)
      escaped += "&gt;";
    else if (c == '"' && quote == '"')
      escaped += "&quot;";
    else if (c == '\'' && quote == '\'')
      escaped += "&apos;";
    else
      escaped += c;
  }
  return escaped;
}

qsizetype spaceBefore(const QByteArray &text, qsizetype at) {
  while (at > 0 && QByteArrayView(" \t\r\n").contains(text[at - 1])) --at;
  return at;
}

// New attributes follow the layout of the ones already there: on a line of
// their own when the last one has its own line.
QByteArray attributeSeparator(const QByteArray &text, const StartTag &tag) {
  if (tag.attributes.isEmpty()) return " ";
  const qsizetype last = tag.attributes.last().whole.start;
  const QByteArray gap = text.sliced(spaceBefore(text, last), last - spaceBefore(text, last));
  return gap.contains('\n') ? gap : QByteArray(" ");
}

// The prefix a new property takes where none is bound to the basic
// namespace: the one the packet binds to it elsewhere, declared again,
// else `xmp` where the packet binds none. A second prefix for the
// namespace would make XMP readers refuse the packet, and a prefix the
// packet binds to another namespace anywhere could change what other names
// read as; nothing then.
std::optional<QByteArray> declarablePrefix(const Layout &layout) {
  if (!layout.basicPrefixes.isEmpty()) {
    const QByteArray &prefix = layout.basicPrefixes.first();
    if (layout.otherPrefixes.contains(prefix)) return std::nullopt;
    return prefix;
  }
  if (layout.basicAsDefault || layout.otherPrefixes.contains(basicPrefix)) return std::nullopt;
  return basicPrefix;
}

// Where the packet binds the basic namespace as the default namespace
// alone, a new property is an element in it, as the ones it holds are: any
// prefix would be a second name for the namespace.
bool takesDefaultNamespaceElement(const Layout &layout) {
  return layout.basicAsDefault && layout.basicPrefixes.isEmpty();
}

// The description a new property goes to: the first where a prefix is
// bound to the basic namespace, else the first; -1 where there is none.
int descriptionForNewProperty(const Layout &layout) {
  for (qsizetype i = 0; i < layout.descriptions.size(); ++i)
    if (layout.descriptions[i].basicPrefixInScope) return int(i);
  return layout.descriptions.isEmpty() ? -1 : 0;
}

// Whether the property can be set: the packet holds it once at most, as a
// text, or has a place and a prefix for it.
bool placeable(const Layout &layout) {
  if (layout.occurrences.size() > 1) return false;
  if (layout.occurrences.size() == 1) return !layout.occurrences.first().structured;
  const int target = descriptionForNewProperty(layout);
  if (target < 0) return layout.rdfContent && declarablePrefix(layout);
  return layout.descriptions[target].basicPrefixInScope || declarablePrefix(layout) ||
         takesDefaultNamespaceElement(layout);
}

QByteArray changedInPlace(const QByteArray &text, const Occurrence &found, const QString &value) {
  if (!found.element)
    return QByteArray(text).replace(found.value.start, found.value.end - found.value.start,
                                    escapedValue(value, found.quote));
  QByteArray content = escapedValue(value, 0);
  if (found.selfClosing) content = '>' + content + "</" + found.elementName.toByteArray() + '>';
  return QByteArray(text).replace(found.value.start, found.value.end - found.value.start, content);
}

QByteArray withNewProperty(const QByteArray &text, const Layout &layout, QByteArrayView localName,
                           const QString &value) {
  const QByteArray valueText = escapedValue(value, '"');
  const int target = descriptionForNewProperty(layout);
  if (target < 0) {
    const QByteArray prefix = *declarablePrefix(layout);
    return QByteArray(text).insert(*layout.rdfContent, "<rdf:Description rdf:about=\"\" xmlns:" + prefix + "=\"" +
                                                           basicNamespace + "\" " + prefix + ':' +
                                                           localName.toByteArray() + "=\"" + valueText + "\"/>");
  }
  const Description &description = layout.descriptions[target];
  if (!description.basicPrefixInScope && takesDefaultNamespaceElement(layout)) {
    const QByteArray name = localName.toByteArray();
    const QByteArray element =
        '<' + name + " xmlns=\"" + basicNamespace + "\">" + escapedValue(value, 0) + "</" + name + '>';
    const StartTag &tag = description.tag;
    if (!tag.selfClosing) return QByteArray(text).insert(tag.whole.end, element);
    return QByteArray(text).replace(tag.attributesEnd, tag.whole.end - tag.attributesEnd,
                                    '>' + element + "</" + tag.name.toByteArray() + '>');
  }
  const QByteArray separator = attributeSeparator(text, description.tag);
  QByteArray insertion;
  QByteArray prefix;
  if (description.basicPrefixInScope) {
    prefix = *description.basicPrefixInScope;
  } else {
    prefix = *declarablePrefix(layout);
    insertion += separator + "xmlns:" + prefix + "=\"" + basicNamespace + '"';
  }
  insertion += separator + prefix + ':' + localName.toByteArray() + "=\"" + valueText + '"';
  return QByteArray(text).insert(description.tag.attributesEnd, insertion);
}

// The trailer counts only where nothing but white space follows it: the
// same characters inside a value or a comment are text.
qsizetype trailerOf(const QByteArray &packet) {
  const qsizetype at = packet.lastIndexOf("<?xpacket end=");
  if (at < 0) return -1;
  const qsizetype end = packet.indexOf("?>", at);
  if (end < 0 || !packet.sliced(end + 2).trimmed().isEmpty()) return -1;
  return at;
}

}  // namespace

std::optional<QByteArray> withBasicProperty(const QByteArray &packet, QByteArrayView localName, const QString &value) {
  const auto layout = layoutOf(packet, localName);
  if (!layout || !placeable(*layout)) return std::nullopt;
  if (!layout->occurrences.isEmpty()) return changedInPlace(packet, layout->occurrences.first(), value);
  return withNewProperty(packet, *layout, localName, value);
}

QByteArray withPaddingFor(const QByteArray &packet, qsizetype size) {
  // Without its wrapper, a packet is padded at its end, after its root
  // element, where XML allows white space.
  const qsizetype wrapperEnd = trailerOf(packet);
  const qsizetype trailer = wrapperEnd < 0 ? packet.size() : wrapperEnd;
  const qsizetype paddingStart = spaceBefore(packet, trailer);

  if (packet.size() < size) {
    // Before the padding's last line break, so that the trailer keeps a line
    // of its own where it had one.
    const qsizetype at = trailer > paddingStart && packet[trailer - 1] == '\n' ? trailer - 1 : trailer;
    return QByteArray(packet).insert(at, QByteArray(size - packet.size(), ' '));
  }
  // The spaces nearest the trailer go first.
  QByteArray padding = packet.sliced(paddingStart, trailer - paddingStart);
  qsizetype excess = packet.size() - size;
  for (qsizetype i = padding.size() - 1; i >= 0 && excess > 0; --i) {
    if (padding[i] != ' ') continue;
    padding.remove(i, 1);
    --excess;
  }
  return packet.first(paddingStart) + padding + packet.sliced(trailer);
}

}  // namespace vornel::bridge::xmp
