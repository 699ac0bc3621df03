#pragma once

// The two stored choices of an export: what a batch does when a name is
// taken, and the colour space the file is converted to. Stored and exchanged
// by their raw words, which are compared exactly.

#include <QList>
#include <QString>

#include <optional>

namespace vornel::exporting {

enum class ExportCollision { Rename, Overwrite, Skip };

enum class ExportColorSpace { Srgb, DisplayP3, AdobeRgb, ProPhoto };

// In the order pickers offer them.
const QList<ExportCollision> &allCollisions();
const QList<ExportColorSpace> &allColorSpaces();

QString rawValue(ExportCollision collision);
QString label(ExportCollision collision);
std::optional<ExportCollision> collisionFromRaw(const QString &raw);

// The raw word is also what the engine's export request carries.
QString rawValue(ExportColorSpace space);
QString label(ExportColorSpace space);
std::optional<ExportColorSpace> colorSpaceFromRaw(const QString &raw);

}  // namespace vornel::exporting
