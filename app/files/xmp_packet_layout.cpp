#include "files/xmp_packet_layout.h"

#include <algorithm>

namespace vornel::bridge::xmp {

namespace {

const QByteArray rdfNamespace = QByteArrayLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QByteArray basicNamespace = QByteArrayLiteral("http://ns.adobe.com/xap/1.0/");
const QByteArray basicPrefix = QByteArrayLiteral("xmp");

// The namespaces in scope as the markup is walked: a stack of the bindings
// of the open elements, pushed on the way in and cut back on the way out,
// so that an element costs its own declarations however deep it stands.
// The bindings to the basic namespace are kept apart as well, with whether
// a later one hides each, for the prefix a description takes. A name is
// looked up from the top of the stack only where it could count; the walk
// keeps the namespaces in scope within a bound, so that costs what the XML
// reader's own look-up does. Prefixes and names are views into the
// packet's text.
class NamespaceScope {
 public:
  void enter(const QByteArray &text, const StartTag &tag) {
    marks_.append(bound_.size());
    for (const Attribute &attribute : tag.attributes) {
      if (!attribute.declaresNamespace()) continue;
      Binding binding{attribute.declaredPrefix(),
                      QByteArrayView(text).sliced(attribute.value.start, attribute.value.end - attribute.value.start)};
      if (!binding.prefix.isEmpty()) {
        binding.hides = basicIndexOf(binding.prefix);
        if (binding.hides >= 0) basic_[binding.hides].hidden = true;
        binding.basic = binding.uri == basicNamespace;
        if (binding.basic) basic_.append({binding.prefix});
      }
      bound_.append(binding);
    }
  }

  void leave() {
    const qsizetype mark = marks_.takeLast();
    while (bound_.size() > mark) {
      const Binding binding = bound_.takeLast();
      if (binding.basic) basic_.removeLast();
      if (binding.hides >= 0) basic_[binding.hides].hidden = false;
    }
  }

  // The namespace of a name, as an element's (without a prefix, in the
  // default namespace) or an attribute's (in none).
  QByteArrayView space(QByteArrayView qualified, bool isAttribute) const {
    const qsizetype colon = qualified.indexOf(':');
    if (colon < 0 && isAttribute) return {};
    const QByteArrayView prefix = colon < 0 ? QByteArrayView() : qualified.first(colon);
    for (auto binding = bound_.crbegin(); binding != bound_.crend(); ++binding)
      if (binding->prefix == prefix) return binding->uri;
    return {};
  }

  std::optional<QByteArrayView> basicPrefix() const {
    if (basicIndexOf(xmp::basicPrefix) >= 0) return xmp::basicPrefix;
    for (auto basic = basic_.crbegin(); basic != basic_.crend(); ++basic)
      if (!basic->hidden) return basic->prefix;
    return std::nullopt;
  }

 private:
  struct Binding {
    QByteArrayView prefix;
    QByteArrayView uri;
    bool basic = false;    // one of basic_, the last
    qsizetype hides = -1;  // the one of basic_ it hides, or -1
  };

  struct BasicBinding {
    QByteArrayView prefix;
    bool hidden = false;
  };

  // The binding of the prefix to the basic namespace in force, or -1.
  qsizetype basicIndexOf(QByteArrayView prefix) const {
    for (qsizetype i = basic_.size() - 1; i >= 0; --i)
      if (!basic_[i].hidden && basic_[i].prefix == prefix) return i;
    return -1;
  }

  QList<Binding> bound_;
  QList<BasicBinding> basic_;
  QList<qsizetype> marks_;
};

QByteArrayView localPart(QByteArrayView qualified) { return qualified.sliced(qualified.indexOf(':') + 1); }

enum class Role { other, rdfRoot, description, property };

// Where new attributes of the tag go on a line of their own.
Span lineBreakGapOf(const QByteArray &text, const StartTag &tag) {
  if (tag.attributes.isEmpty()) return {};
  const qsizetype last = tag.attributes.last().whole.start;
  const qsizetype start = spaceBefore(text, last);
  if (!QByteArrayView(text).sliced(start, last - start).contains('\n')) return {};
  return {start, last};
}

// Follows the packet's elements to find its top-level descriptions and the
// properties asked for on them, as attributes or property elements, in one
// pass.
class LayoutReader : public MarkupVisitor {
 public:
  LayoutReader(const QByteArray &text, const QList<QByteArrayView> &localNames) : text_(text), localNames_(localNames) {
    layout_.occurrences.resize(localNames.size());
  }

  std::optional<Layout> read() {
    if (!walkMarkup(text_, this)) return std::nullopt;
    return layout_;
  }

 private:
  struct OpenElement {
    Role role = Role::other;
    // The description it is or stands in, and where it stands among the
    // properties, when it is one.
    int description = -1;
    int property = -1;
    qsizetype occurrence = -1;
  };

  bool startElement(const StartTag &tag, const Tally &tally) override {
    if (!noteDeclarations(tag)) return false;
    scope_.enter(text_, tag);
    layout_.attributeComparisons = tally.attributeComparisons;
    const OpenElement parent = open_.isEmpty() ? OpenElement() : open_.last();
    if (parent.role == Role::property) occurrenceOf(parent).structured = true;
    OpenElement element;
    element.description = parent.description;
    // A name's namespace is looked up only where its local part could make
    // it one that counts here.
    const QByteArrayView local = localPart(tag.name);
    if (local == "RDF" && inRdf(tag.name)) {
      element.role = Role::rdfRoot;
      if (!layout_.rdfContent && !tag.selfClosing) noteRdfContent(tag, tally);
    } else if (parent.role == Role::rdfRoot && local == "Description" && inRdf(tag.name)) {
      element.role = Role::description;
      element.description = int(layout_.descriptions.size());
      layout_.descriptions.append(descriptionOf(tag, tally));
      noteAttributes(tag);
    } else if (parent.role == Role::description && (element.property = propertyIndex(tag.name, false)) >= 0) {
      element.role = Role::property;
      element.occurrence = layout_.occurrences[element.property].size();
      Occurrence occurrence;
      occurrence.element = true;
      occurrence.elementName = tag.name;
      occurrence.selfClosing = tag.selfClosing;
      occurrence.value = tag.selfClosing ? Span{tag.attributesEnd, tag.whole.end} : Span{tag.whole.end, 0};
      layout_.occurrences[element.property].append(occurrence);
    }
    if (element.description >= 0) {
      int &most = layout_.descriptions[element.description].mostNamespacesWithin;
      most = std::max(most, tally.namespacesInScope);
    }
    open_.append(element);
    return true;
  }

  void endElement(Span endTag) override {
    const OpenElement closed = open_.takeLast();
    if (closed.role == Role::property && !occurrenceOf(closed).selfClosing)
      occurrenceOf(closed).value.end = endTag.start;
    // A description inside another (in an rdf:RDF of its own) stands in
    // the scope of the outer one too.
    if (closed.role == Role::description && !open_.isEmpty() && open_.last().description >= 0) {
      int &outer = layout_.descriptions[open_.last().description].mostNamespacesWithin;
      outer = std::max(outer, layout_.descriptions[closed.description].mostNamespacesWithin);
    }
    scope_.leave();
  }

  Occurrence &occurrenceOf(const OpenElement &element) {
    return layout_.occurrences[element.property][element.occurrence];
  }

  bool inRdf(QByteArrayView elementName) const { return scope_.space(elementName, false) == rdfNamespace; }

  // Which of the properties asked for the name is, or -1.
  int propertyIndex(QByteArrayView name, bool isAttribute) const {
    const int property = int(localNames_.indexOf(localPart(name)));
    if (property < 0 || scope_.space(name, isAttribute) != basicNamespace) return -1;
    return property;
  }

  void noteRdfContent(const StartTag &tag, const Tally &tally) {
    layout_.rdfContent = tag.whole.end;
    layout_.rdfDepth = tally.depth;
    layout_.rdfNamespacesInScope = tally.namespacesInScope;
    layout_.rdfBasicPrefix = scope_.basicPrefix();
  }

  Description descriptionOf(const StartTag &tag, const Tally &tally) const {
    Description description;
    description.name = tag.name;
    description.attributesEnd = tag.attributesEnd;
    description.end = tag.whole.end;
    description.selfClosing = tag.selfClosing;
    description.lineBreakGap = lineBreakGapOf(text_, tag);
    description.basicPrefixInScope = scope_.basicPrefix();
    description.depth = tally.depth;
    description.attributes = int(tag.attributes.size());
    description.namespacesInScope = tally.namespacesInScope;
    return description;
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
      const QByteArrayView prefix = attribute.declaredPrefix();
      if (uri != basicNamespace)
        layout_.otherPrefixes.insert(prefix);
      else if (prefix.isEmpty())
        layout_.basicAsDefault = true;
      else if (!layout_.basicPrefixes.contains(prefix))
        layout_.basicPrefixes.append(prefix);
    }
    return true;
  }

  void noteAttributes(const StartTag &tag) {
    for (const Attribute &attribute : tag.attributes) {
      const int property = propertyIndex(attribute.name, true);
      if (property < 0) continue;
      Occurrence occurrence;
      occurrence.value = attribute.value;
      occurrence.quote = attribute.quote;
      layout_.occurrences[property].append(occurrence);
    }
  }

  const QByteArray &text_;
  const QList<QByteArrayView> &localNames_;
  Layout layout_;
  NamespaceScope scope_;
  QList<OpenElement> open_;
};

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

// The prefix a new property takes where none is bound to the basic
// namespace: the one the packet binds to it elsewhere, declared again,
// else `xmp` where the packet binds none. A second prefix for the
// namespace would make XMP readers refuse the packet, and a prefix the
// packet binds to another namespace anywhere could change what other names
// read as; nothing then.
std::optional<QByteArrayView> declarablePrefix(const Layout &layout) {
  if (!layout.basicPrefixes.isEmpty()) {
    const QByteArrayView prefix = layout.basicPrefixes.first();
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

TextEdit changedInPlace(const Occurrence &found, const QString &value) {
  if (!found.element) return {found.value, escapedValue(value, found.quote)};
  QByteArray content = escapedValue(value, 0);
  if (found.selfClosing) content = '>' + content + "</" + found.elementName.toByteArray() + '>';
  return {found.value, content};
}

// A description of the property alone, where a packet has none, with the
// prefix declared on it.
TextEdit newDescription(Layout &layout, QByteArrayView prefix, QByteArrayView localName, const QString &value) {
  const qsizetype at = *layout.rdfContent;
  Description description;
  description.name = "rdf:Description";
  description.attributesEnd = description.end = at;
  description.selfClosing = true;
  description.basicPrefixInScope =
      prefix == basicPrefix || layout.rdfBasicPrefix == basicPrefix ? QByteArrayView(basicPrefix) : prefix;
  description.depth = layout.rdfDepth + 1;
  description.namespacesInScope = description.mostNamespacesWithin = layout.rdfNamespacesInScope;
  description.addedAttributes = 3;
  description.addedNamespaces = 1;
  description.added = true;
  layout.descriptions.append(description);
  return {{at, at},
          "<rdf:Description rdf:about=\"\" xmlns:" + prefix.toByteArray() + "=\"" + basicNamespace + "\" " +
              prefix.toByteArray() + ':' + localName.toByteArray() + "=\"" + escapedValue(value, '"') + "\"/>"};
}

// The property as an attribute of the description, under `prefix`,
// declared with it where `declare`. New attributes follow the layout of
// the ones already there: on a line of their own when the last one has its
// own line.
TextEdit newAttribute(const QByteArray &text, Description &description, QByteArrayView prefix, bool declare,
                      QByteArrayView localName, const QString &value) {
  const Span gap = description.lineBreakGap;
  const QByteArray separator = gap.end > gap.start ? text.sliced(gap.start, gap.end - gap.start) : QByteArray(" ");
  QByteArray insertion;
  if (declare) insertion += separator + "xmlns:" + prefix.toByteArray() + "=\"" + basicNamespace + '"';
  insertion +=
      separator + prefix.toByteArray() + ':' + localName.toByteArray() + "=\"" + escapedValue(value, '"') + '"';
  description.addedAttributes += declare ? 2 : 1;
  if (declare) {
    description.addedNamespaces += 1;
    description.basicPrefixInScope = prefix;
  }
  return {{description.attributesEnd, description.attributesEnd}, insertion};
}

// The property as an element in the basic namespace as the default one.
TextEdit newDefaultNamespaceElement(Description &description, QByteArrayView localName, const QString &value) {
  const QByteArray name = localName.toByteArray();
  const QByteArray element =
      '<' + name + " xmlns=\"" + basicNamespace + "\">" + escapedValue(value, 0) + "</" + name + '>';
  description.addedElements += 1;
  if (!description.selfClosing) return {{description.end, description.end}, element};
  description.selfClosing = false;
  return {{description.attributesEnd, description.end}, '>' + element + "</" + description.name.toByteArray() + '>'};
}

}  // namespace

qsizetype spaceBefore(const QByteArray &text, qsizetype at) {
  while (at > 0 && QByteArrayView(" \t\r\n").contains(text[at - 1])) --at;
  return at;
}

std::optional<Layout> layoutOf(const QByteArray &text, const QList<QByteArrayView> &localNames) {
  return LayoutReader(text, localNames).read();
}

std::optional<TextEdit> propertyEdit(const QByteArray &text, Layout &layout, int property, QByteArrayView localName,
                                     const QString &value) {
  const QList<Occurrence> &found = layout.occurrences[property];
  if (found.size() > 1) return std::nullopt;
  if (found.size() == 1) {
    if (found.first().structured) return std::nullopt;
    return changedInPlace(found.first(), value);
  }
  const int target = descriptionForNewProperty(layout);
  const auto prefix = declarablePrefix(layout);
  if (target < 0) {
    if (!layout.rdfContent || !prefix) return std::nullopt;
    return newDescription(layout, *prefix, localName, value);
  }
  Description &description = layout.descriptions[target];
  if (description.basicPrefixInScope)
    return newAttribute(text, description, *description.basicPrefixInScope, false, localName, value);
  if (prefix) return newAttribute(text, description, *prefix, true, localName, value);
  if (takesDefaultNamespaceElement(layout)) return newDefaultNamespaceElement(description, localName, value);
  return std::nullopt;
}

bool withinShapeBounds(const Layout &layout) {
  qint64 comparisons = layout.attributeComparisons;
  for (const Description &description : layout.descriptions) {
    const int attributes = description.attributes + description.addedAttributes;
    const int namespaces = description.namespacesInScope + description.addedNamespaces;
    if (description.added && description.depth > deepestElement) return false;
    if (attributes > mostAttributesPerElement) return false;
    if (description.mostNamespacesWithin + description.addedNamespaces > mostNamespacesInScope) return false;
    // Each new element declares the namespace it is in.
    if (description.addedElements > 0 &&
        (description.depth + 1 > deepestElement || namespaces + 1 > mostNamespacesInScope))
      return false;
    comparisons += attributeComparisonsOf(attributes) - attributeComparisonsOf(description.attributes);
  }
  return comparisons <= mostAttributeComparisons;
}

}  // namespace vornel::bridge::xmp
