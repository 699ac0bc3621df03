/*
 * Follows an XMP packet's markup by byte offset, building no tree. From each `<` the walk either
 * jumps past a comment, processing instruction or CDATA section, or reads a tag. A start tag is
 * parsed into views and spans, counted against the bounds, pushed on the stack of open elements
 * and then reported to the visitor; an end tag has to match the top of that stack and pops it. A
 * failure travels up as an empty optional or -1 and ends the walk with false.
 */
#include "files/xmp_packet_scan.h"

#include <optional>

namespace vornel::bridge::xmp {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

qsizetype skipSpace(const QByteArray &text, qsizetype at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// Stopping at `/` lets `<a/>` yield the name `a`. An empty name comes back as `at` itself, which
// both callers refuse.
qsizetype nameEnd(const QByteArray &text, qsizetype at) {
  while (at < text.size() && !isSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
  return at;
}

// One attribute from `at`, where its name starts; nothing when it cannot be
// followed.
std::optional<Attribute> readAttribute(const QByteArray &text, qsizetype at) {
  Attribute attribute;
  attribute.whole.start = at;
  qsizetype i = nameEnd(text, at);
  attribute.name = QByteArrayView(text).sliced(at, i - at);
  i = skipSpace(text, i);
  if (attribute.name.isEmpty() || i >= text.size() || text[i] != '=') return std::nullopt;
  i = skipSpace(text, i + 1);
  if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
  attribute.quote = text[i];
  attribute.value.start = i + 1;
  // Only the opening quote's own kind ends the value, so a `>` or `<` inside it is not taken for
  // markup.
  const qsizetype close = text.indexOf(attribute.quote, attribute.value.start);
  if (close < 0) return std::nullopt;
  attribute.value.end = close;
  attribute.whole.end = close + 1;
  return attribute;
}

// For `<a b="1"/>` at 0, the attribute spans [3, 8), `attributesEnd` is 8 and `whole.end` is 10.
std::optional<StartTag> readStartTag(const QByteArray &text, qsizetype at) {
  StartTag tag;
  tag.whole.start = at;
  qsizetype i = nameEnd(text, at + 1);
  tag.name = QByteArrayView(text).sliced(at + 1, i - at - 1);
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
    // Attributes are separated by white space; past the bound the tag is
    // not followed further.
    if (i == gap || tag.attributes.size() == mostAttributesPerElement) return std::nullopt;
    auto attribute = readAttribute(text, i);
    if (!attribute) return std::nullopt;
    i = tag.attributesEnd = attribute->whole.end;
    tag.attributes.append(*attribute);
  }
}

class Walker {
 public:
  Walker(const QByteArray &text, MarkupVisitor *visitor) : text_(text), visitor_(visitor) {}

  bool walk() {
    qsizetype at = 0;
    while ((at = text_.indexOf('<', at)) >= 0) {
      at = step(at);
      if (at < 0) return false;
    }
    // An element still open at the end fails the walk; a text without any `<` passes.
    return open_.isEmpty();
  }

 private:
  struct OpenElement {
    QByteArrayView name;
    int namespaces = 0;  // declared on it
  };

  // Past the markup that starts at `at`; -1 when it cannot be followed.
  qsizetype step(qsizetype at) {
    const QByteArrayView rest = QByteArrayView(text_).sliced(at);
    // Comments and CDATA sections have to be recognised before the general `<!` test, which would
    // refuse them.
    if (rest.startsWith("<!--")) return skipPast(at, 4, "-->");
    if (rest.startsWith("<?")) return skipPast(at, 2, "?>");
    if (rest.startsWith("<![CDATA[")) return skipPast(at, 9, "]]>");
    // A document type, whose declarations would change what the names and
    // values that follow read as.
    if (rest.startsWith("<!")) return -1;
    if (rest.startsWith("</")) return endTag(at);
    return startTag(at);
  }

  // The search starts after the opening characters, so in `<!-->` the opening dashes do not also
  // serve as the closing ones.
  qsizetype skipPast(qsizetype at, qsizetype from, QByteArrayView terminator) const {
    const qsizetype end = text_.indexOf(terminator, at + from);
    return end < 0 ? end : end + terminator.size();
  }

  qsizetype endTag(qsizetype at) {
    const qsizetype last = text_.indexOf('>', at);
    if (last < 0 || open_.isEmpty() ||
        QByteArrayView(text_).sliced(at + 2, last - at - 2).trimmed() != open_.last().name)
      return -1;
    close(Span{at, last + 1});
    return last + 1;
  }

  qsizetype startTag(qsizetype at) {
    const auto tag = readStartTag(text_, at);
    if (!tag || open_.size() == deepestElement) return -1;
    int namespaces = 0;
    for (const Attribute &attribute : tag->attributes) namespaces += attribute.declaresNamespace() ? 1 : 0;
    if (namespacesInScope_ + namespaces > mostNamespacesInScope) return -1;
    // This sum runs over the whole packet and is not lowered when an element closes. An element of
    // 1024 attributes adds 523776, so 32 of them pass and a 33rd fails.
    attributeComparisons_ += attributeComparisonsOf(tag->attributes.size());
    if (attributeComparisons_ > mostAttributeComparisons) return -1;
    open_.append({tag->name, namespaces});
    namespacesInScope_ += namespaces;
    if (visitor_ && !visitor_->startElement(*tag, {int(open_.size()), namespacesInScope_, attributeComparisons_}))
      return -1;
    if (tag->selfClosing) close(Span{tag->whole.end, tag->whole.end});
    return tag->whole.end;
  }

  // Serves end tags and self-closing tags alike, so the namespace count drops by just what the
  // element had added.
  void close(Span endTag) {
    namespacesInScope_ -= open_.takeLast().namespaces;
    if (visitor_) visitor_->endElement(endTag);
  }

  const QByteArray &text_;
  MarkupVisitor *const visitor_;
  QList<OpenElement> open_;
  int namespacesInScope_ = 0;
  qint64 attributeComparisons_ = 0;
};

}  // namespace

bool Attribute::declaresNamespace() const { return name == "xmlns" || name.startsWith("xmlns:"); }

// Meant for declarations only: `xmlns:xmp` gives `xmp`, and plain `xmlns`, five characters long,
// gives an empty prefix.
QByteArrayView Attribute::declaredPrefix() const { return name.size() > 5 ? name.sliced(6) : QByteArrayView(); }

bool walkMarkup(const QByteArray &text, MarkupVisitor *visitor) { return Walker(text, visitor).walk(); }

}  // namespace vornel::bridge::xmp
