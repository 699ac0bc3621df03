#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace vornel::library {

// Camera RAW files of formats the library recognises but cannot read, under
// a folder being added (its sub-folders too, as the library lists them): by
// lower-case extension, the number of files.
QMap<QString, qsizetype> unsupportedRawFilesIn(const QString &folder);

// What the user is told about them after adding the folder; none when there
// are none.
std::optional<QString> leftOutRawText(const QString &folderName, const QMap<QString, qsizetype> &counts);

}  // namespace vornel::library
