#pragma once

// Setting one property of the XMP basic schema in an existing packet by
// editing its text. Re-serialising a packet through the XMP toolkit rewrites
// every byte of it, and anything the toolkit does not model (qualifiers,
// formatting, padding another program relies on) would not survive; here
// every byte outside the property stays as it was, but for the padding
// that lets the packet keep its length.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace vornel::bridge::xmp {

// The packet (UTF-8 text) with the property `localName` of the XMP basic
// namespace set to `value`. Where the packet holds the property, only its
// text changes, in the form and under the prefix it has (an attribute of a
// top-level rdf:Description, or a property element of one). Where it does
// not, it becomes a double-quoted attribute of the first description in
// whose scope a prefix is bound to the namespace, under that prefix; else of
// the first description (or of a new one, where the packet has none), with
// the prefix the packet binds to the namespace elsewhere declared again, or
// `xmp` where it binds none: other programs' XMP readers refuse a packet
// that binds one namespace under two prefixes. Nothing when the text cannot
// be followed as XML (xmp_packet_scan.h), has a character or entity
// reference in a namespace name, holds the property more than once or with
// a structure in it, or has no place or prefix for it.
std::optional<QByteArray> withBasicProperty(const QByteArray &packet, QByteArrayView localName, const QString &value);

struct BasicProperty {
  QByteArrayView localName;
  QString value;
};

// The size of the packet once withBasicProperty has set each of
// `properties` in turn, where that makes it larger (a text shorter than the
// one it would replace is left as it is): the largest that writes of these
// properties, with texts no longer than these, can make it. Nothing where
// one cannot be set, or where the packet so made would pass a bound on its
// shape (xmp_packet_scan.h). Judged in one walk over the packet as it
// stands, as the edits would change it, without making them: it costs what
// a walk over the packet costs, whatever its size.
std::optional<qsizetype> largestWithBasicProperties(const QByteArray &packet, const QList<BasicProperty> &properties);

// The packet with the white space before its trailer (`<?xpacket end=…?>`)
// shortened or lengthened so that it is `size` bytes long, as far as that
// padding allows. Padding is there so that a packet can change in place: a
// file whose packet keeps its length keeps every other byte where it was.
// Spaces are taken or added, never line breaks; a packet without a trailer
// has its padding at its end.
QByteArray withPaddingFor(const QByteArray &packet, qsizetype size);

}  // namespace vornel::bridge::xmp
