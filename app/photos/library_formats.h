#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

// Which files the library lists, counts, watches and opens, and how a file it
// knowingly does not support is named to the user. Every query takes a file
// name's extension without its dot, in any case.
namespace vornel::library::LibraryFormats {

// The lower-case extension sets; `all` is the union of the other three.
const QSet<QString> &raw();
const QSet<QString> &jpeg();
const QSet<QString> &other();
const QSet<QString> &all();

bool isRaw(QStringView ext);
bool isSupported(QStringView ext);
// The display name of a known format, RAW names first; says nothing about
// whether the format is supported.
std::optional<QString> unsupportedName(QStringView ext);
bool isUnsupportedRaw(QStringView ext);

}  // namespace vornel::library::LibraryFormats
