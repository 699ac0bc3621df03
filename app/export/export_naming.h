#pragma once

// Output file names of exports and the settling of name clashes inside one
// output folder. Stateless; the only state is the batch's taken set.

#include "export/export_choices.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::exporting::ExportNaming {

// Stem, suffix, ".", extension. A "/" or NUL anywhere becomes "_", so the
// name is always one file inside the chosen folder.
QString filename(const QString &stem, const QString &suffix, const QString &ext);

// The file name of the path without its final extension (x.tar.gz gives
// x.tar); a name whose only dot leads it (".hidden") stays whole.
QString stem(const QString &path);

// Whether a file exists at a path.
using ExistsTest = std::function<bool(const QString &path)>;

// The path to write in `directory`, or nothing when the photo is skipped.
// `taken` holds the names this batch has handed out (compared exactly) and
// gains the name returned; `exists` is asked only about names not taken.
// Overwrite replaces files that were on disk before the batch; a name the
// batch has handed out already is numbered from the batch's names alone
// (the first number the batch has not handed out), so a run into a folder
// holding an earlier run of the same batch replaces each of its files. A
// name for which `isProtected` answers true is treated as taken under every
// policy, so overwrite numbers it too.
std::optional<QString> resolve(const QString &directory, const QString &stem, const QString &suffix, const QString &ext,
                               ExportCollision collision, QSet<QString> &taken, const ExistsTest &exists,
                               const ExistsTest &isProtected = {});

}  // namespace vornel::exporting::ExportNaming
