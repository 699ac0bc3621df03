#include "files/xmp_packet_edit.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace vornel::bridge::xmp {

namespace {

const QByteArray rdfNamespace = QByteArrayLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QByteArray basicNamespace = QByteArrayLiteral("http://ns.adobe.com/xap/1.0/");
const QByteArray basicPrefix = QByteArrayLiteral("xmp");

// [start, end) in the packet text.
struct Span {
  qsizetype start = 0;
  qsizetype end = 0;
};

struct Attribute {
  QByteArray name;
  Span whole;  // the name through the closing quote
  Span value;  // between the quotes
  char quote = '"';
};

struct StartTag {
  QByteArray name;
  QList<Attribute> attributes;
  Span whole;
  qsizetype attributesEnd = 0;  // just after the last attribute, or the name
  bool selfClosing = false;
};

// Prefix to namespace name; the empty prefix is the default namespace.
using Namespaces = QHash<QByteArray, QByteArray>;

struct Description {
  StartTag tag;
  Namespaces scope;  // with its own declarations
};

// One place where a wanted property stands.
struct Occurrence {
  int property = 0;  // which of the wanted names
  int description = 0;
  Span removable;        // the property with the whitespace before it
  bool inPlace = false;  // already `xmp:Name="…"`: only its value needs to change
  Span value;
};

// The top-level descriptions of a packet and where the property stands.
struct Layout {
  QList<Description> descriptions;
  QList<Occurrence> occurrences;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

qsizetype skipSpace(const QByteArray &text, qsizetype at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

qsizetype spaceBefore(const QByteArray &text, qsizetype at) {
  while (at > 0 && isSpace(text[at - 1])) --at;
  return at;
}

qsizetype nameEnd(const QByteArray &text, qsizetype at) {
  while (at < text.size() && !isSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
  return at;
}

std::optional<StartTag> readStartTag(const QByteArray &text, qsizetype at) {
  StartTag tag;
  tag.whole.start = at;
  qsizetype i = nameEnd(text, at + 1);
  tag.name = text.sliced(at + 1, i - at - 1);
  if (tag.name.isEmpty()) return std::nullopt;
  tag.attributesEnd = i;
  for (;;) {
    const qsizetype gap = i;
    i = skipSpace(text, i);
    if (i >= text.size()) return std::nullopt;
    if (text[i] == '>' || text[i] == '/') {
      tag.selfClosing = text[i] == '/';
      if (tag.selfClosing && (i + 1 >= text.size() || text[i + 1] != '>')) return std::nullopt;
      tag.whole.end = i + (tag.selfClosing ? 2 : 1);
      return tag;
    }
    if (i == gap) return std::nullopt;  // attributes are separated by white space
    Attribute attribute;
    attribute.whole.start = i;
    i = nameEnd(text, i);
    attribute.name = text.sliced(attribute.whole.start, i - attribute.whole.start);
    i = skipSpace(text, i);
    if (attribute.name.isEmpty() || i >= text.size() || text[i] != '=') return std::nullopt;
    i = skipSpace(text, i + 1);
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
    attribute.quote = text[i];
    attribute.value.start = i + 1;
    const qsizetype close = text.indexOf(attribute.quote, attribute.value.start);
    if (close < 0) return std::nullopt;
    attribute.value.end = close;
    attribute.whole.end = close + 1;
    i = close + 1;
    tag.attributesEnd = i;
    tag.attributes.append(std::move(attribute));
  }
}

struct ExpandedName {
  QByteArray space;
  QByteArray local;
  bool operator==(const ExpandedName &) const = default;
};

// Attributes without a prefix belong to no namespace; elements without one
// to the default namespace.
ExpandedName expand(const QByteArray &qualified, const Namespaces &scope, bool isAttribute) {
  const qsizetype colon = qualified.indexOf(':');
  if (colon < 0) return {isAttribute ? QByteArray() : scope.value(QByteArray()), qualified};
  return {scope.value(qualified.first(colon)), qualified.sliced(colon + 1)};
}

enum class Role { other, rdfRoot, description, property };

struct OpenElement {
  QByteArray name;
  Namespaces scope;
  qsizetype start = 0;
  Role role = Role::other;
  int description = -1;
  int property = -1;
};

// The wanted name the expanded name is, if any.
int wantedIndex(const QList<QByteArrayView> &localNames, const ExpandedName &name) {
  if (name.space != basicNamespace) return -1;
  for (qsizetype i = 0; i < localNames.size(); ++i)
    if (name.local == localNames[i]) return int(i);
  return -1;
}

// Follows the packet's elements far enough to find its top-level
// descriptions and the properties `localNames` of the basic namespace on
// them, as attributes or property elements, in one pass. Nothing when the
// text is not well-formed as far as this reading can tell.
std::optional<Layout> layoutOf(const QByteArray &text, const QList<QByteArrayView> &localNames) {
  Layout layout;
  QList<OpenElement> open;
  qsizetype at = 0;
  while ((at = text.indexOf('<', at)) >= 0) {
    const QByteArrayView rest = QByteArrayView(text).sliced(at);
    const auto skipPast = [&](QByteArrayView terminator, qsizetype from) {
      const qsizetype end = text.indexOf(terminator, at + from);
      return end < 0 ? end : end + terminator.size();
    };
    if (rest.startsWith("<!--")) {
      at = skipPast("-->", 4);
    } else if (rest.startsWith("<?")) {
      at = skipPast("?>", 2);
    } else if (rest.startsWith("<![CDATA[")) {
      at = skipPast("]]>", 9);
    } else if (rest.startsWith("<!")) {
      // A document type, whose declarations would change what the names
      // and values that follow read as.
      return std::nullopt;
    } else if (rest.startsWith("</")) {
      const qsizetype close = text.indexOf('>', at);
      if (close < 0 || open.isEmpty() || text.sliced(at + 2, close - at - 2).trimmed() != open.last().name)
        return std::nullopt;
      const OpenElement closed = open.takeLast();
      if (closed.role == Role::property)
        layout.occurrences.append(
            {closed.property, closed.description, {spaceBefore(text, closed.start), close + 1}, false, {}});
      at = close + 1;
    } else {
      auto tag = readStartTag(text, at);
      if (!tag) return std::nullopt;
      OpenElement element{tag->name, open.isEmpty() ? Namespaces() : open.last().scope, at};
      for (const Attribute &attribute : tag->attributes) {
        const QByteArray value = text.sliced(attribute.value.start, attribute.value.end - attribute.value.start);
        // A reference in a namespace name reads as the character it stands
        // for to an XML reader, and otherwise to the XMP toolkit: compared as
        // text here, a property of the basic namespace under another prefix
        // could pass unseen and end up in the packet twice.
        if ((attribute.name == "xmlns" || attribute.name.startsWith("xmlns:")) && value.contains('&'))
          return std::nullopt;
        if (attribute.name == "xmlns")
          element.scope.insert(QByteArray(), value);
        else if (attribute.name.startsWith("xmlns:"))
          element.scope.insert(attribute.name.sliced(6), value);
      }
      const Role parent = open.isEmpty() ? Role::other : open.last().role;
      const ExpandedName name = expand(tag->name, element.scope, false);
      if (name == ExpandedName{rdfNamespace, "RDF"}) {
        element.role = Role::rdfRoot;
      } else if (parent == Role::rdfRoot && name == ExpandedName{rdfNamespace, "Description"}) {
        element.role = Role::description;
        element.description = int(layout.descriptions.size());
        for (const Attribute &attribute : tag->attributes) {
          const ExpandedName expanded = expand(attribute.name, element.scope, true);
          const int property = wantedIndex(localNames, expanded);
          if (property < 0) continue;
          const bool inPlace = attribute.name == basicPrefix + ':' + expanded.local && attribute.quote == '"' &&
                               element.scope.value(basicPrefix) == basicNamespace;
          layout.occurrences.append({property,
                                     element.description,
                                     {spaceBefore(text, attribute.whole.start), attribute.whole.end},
                                     inPlace,
                                     attribute.value});
        }
        layout.descriptions.append({*tag, element.scope});
      } else if (parent == Role::description && wantedIndex(localNames, name) >= 0) {
        element.role = Role::property;
        element.property = wantedIndex(localNames, name);
        element.description = open.last().description;
      }
      if (tag->selfClosing) {
        if (element.role == Role::property)
          layout.occurrences.append(
              {element.property, element.description, {spaceBefore(text, at), tag->whole.end}, false, {}});
      } else {
        open.append(std::move(element));
      }
      at = tag->whole.end;
    }
    if (at < 0) return std::nullopt;
  }
  if (!open.isEmpty()) return std::nullopt;
  return layout;
}

QByteArray escapedAttributeValue(const QString &value) {
  QByteArray escaped;
  for (const char c : value.toUtf8()) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += c;
  }
  return escaped;
}

// New attributes follow the layout of the ones already there: on a line of
// their own when the last one has its own line.
QByteArray attributeSeparator(const QByteArray &text, const StartTag &tag) {
  if (tag.attributes.isEmpty()) return " ";
  const qsizetype last = tag.attributes.last().whole.start;
  const QByteArray gap = text.sliced(spaceBefore(text, last), last - spaceBefore(text, last));
  return gap.contains('\n') ? gap : QByteArray(" ");
}

bool declaresPrefix(const StartTag &tag, const QByteArray &prefix) {
  for (const Attribute &attribute : tag.attributes)
    if (attribute.name.startsWith("xmlns:") && attribute.name.sliced(6) == prefix) return true;
  return false;
}

// The description a new basic property goes to: the first that declares the
// namespace itself, else the first in whose scope it is, else the first.
int descriptionForNewProperty(const Layout &layout) {
  for (qsizetype i = 0; i < layout.descriptions.size(); ++i)
    if (layout.descriptions[i].scope.value(basicPrefix) == basicNamespace &&
        declaresPrefix(layout.descriptions[i].tag, basicPrefix))
      return int(i);
  for (qsizetype i = 0; i < layout.descriptions.size(); ++i)
    if (layout.descriptions[i].scope.value(basicPrefix) == basicNamespace) return int(i);
  return 0;
}

// The prefix a new property of the basic namespace takes on the
// description, and whether it needs declaring there: `xmp`, the form sidecar
// readers look for, unless the description binds it to something else
// itself (redeclaring it on the same element would not be XML); then another
// prefix the description has in scope for the basic namespace, the first by
// name. Nothing when there is none.
struct NewPrefix {
  QByteArray prefix;
  bool declare = false;
};
std::optional<NewPrefix> prefixFor(const Description &description) {
  if (description.scope.value(basicPrefix) == basicNamespace) return NewPrefix{basicPrefix, false};
  if (!declaresPrefix(description.tag, basicPrefix)) return NewPrefix{basicPrefix, true};
  std::optional<QByteArray> other;
  for (auto it = description.scope.cbegin(); it != description.scope.cend(); ++it)
    if (!it.key().isEmpty() && it.value() == basicNamespace && (!other || it.key() < *other)) other = it.key();
  if (!other) return std::nullopt;
  return NewPrefix{*other, false};
}

// The description the property goes to, once any other form of it is taken
// out.
int targetDescription(const Layout &layout, int property) {
  for (const Occurrence &occurrence : layout.occurrences)
    if (occurrence.property == property) return occurrence.description;
  return descriptionForNewProperty(layout);
}

// Whether the property can be set: the packet has a description, holds the
// property once at most, and a prefix can be found for it where it goes.
// Taking a property out leaves the rest as it was, so this holds as well
// after another property was set.
bool placeable(const Layout &layout, int property) {
  if (layout.descriptions.isEmpty()) return false;
  const auto count = std::count_if(layout.occurrences.cbegin(), layout.occurrences.cend(),
                                   [&](const Occurrence &occurrence) { return occurrence.property == property; });
  if (count > 1) return false;
  for (const Occurrence &occurrence : layout.occurrences)
    if (occurrence.property == property && occurrence.inPlace) return true;
  return prefixFor(layout.descriptions[targetDescription(layout, property)]).has_value();
}

}  // namespace

bool basicPropertiesEditable(const QByteArray &packet, const QList<QByteArrayView> &localNames) {
  const auto layout = layoutOf(packet, localNames);
  if (!layout) return false;
  for (qsizetype i = 0; i < localNames.size(); ++i)
    if (!placeable(*layout, int(i))) return false;
  return true;
}

std::optional<QByteArray> withBasicProperty(const QByteArray &packet, QByteArrayView localName, const QString &value) {
  auto layout = layoutOf(packet, {localName});
  if (!layout || !placeable(*layout, 0)) return std::nullopt;
  const QByteArray escaped = escapedAttributeValue(value);
  QByteArray text = packet;

  int target = descriptionForNewProperty(*layout);
  if (!layout->occurrences.isEmpty()) {
    const Occurrence found = layout->occurrences.first();
    if (found.inPlace) return text.replace(found.value.start, found.value.end - found.value.start, escaped);
    text.remove(found.removable.start, found.removable.end - found.removable.start);
    target = found.description;
    layout = layoutOf(text, {localName});
    if (!layout || target >= layout->descriptions.size()) return std::nullopt;
  }

  const Description &description = layout->descriptions[target];
  const auto prefix = prefixFor(description);
  if (!prefix) return std::nullopt;
  const QByteArray separator = attributeSeparator(text, description.tag);
  QByteArray insertion;
  if (prefix->declare) insertion += separator + "xmlns:" + basicPrefix + "=\"" + basicNamespace + '"';
  insertion += separator + prefix->prefix + ':' + localName.toByteArray() + "=\"" + escaped + '"';
  return text.insert(description.tag.attributesEnd, insertion);
}

QByteArray withPaddingFor(const QByteArray &packet, qsizetype size) {
  // Without its wrapper, a packet is padded at its end, after its root
  // element, where XML allows white space.
  const qsizetype wrapperEnd = packet.lastIndexOf("<?xpacket end=");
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
