#pragma once

// Setting one property of the XMP basic schema in an existing packet by
// editing its text. Re-serialising a packet through the XMP toolkit rewrites
// every byte of it, and anything the toolkit does not model (qualifiers,
// formatting, padding another program relies on) would not survive; here
// every byte outside the property stays as it was.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace vornel::bridge::xmp {

// The packet (UTF-8 text) with the property `localName` of the XMP basic
// namespace set to `value`, held as the double-quoted attribute
// `xmp:<localName>="…"` of a top-level rdf:Description, the form sidecar
// readers look for. An attribute already in that form changes only its value;
// the property in any other form (another prefix, single quotes, a property
// element) is taken out and written in that form in its own description.
// Nothing when the text cannot be followed as XML, holds the property more
// than once, or has no description to put it in.
std::optional<QByteArray> withBasicProperty(const QByteArray &packet, QByteArrayView localName, const QString &value);

}  // namespace vornel::bridge::xmp
