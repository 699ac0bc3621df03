#pragma once

// Rewrites the metadata of a file the engine has exported, without decoding
// or re-encoding its pixels and without touching its colour profile. Either
// call answers whether the file was replaced; on any failure the file stays
// byte for byte as it was, and the reason is logged once ("export"). Both
// read and write files: run them off the GUI thread.

#include <QString>

namespace vornel::exporting::ExportMetadata {

// The source photo's Exif, IPTC and XMP, made fit for the exported pixels:
// upright, `dpi` dots per inch, the exported size, no thumbnail, no image
// layout or colour-space hints of the source, and no location unless
// `includeLocation`.
bool apply(const QString &sourcePath, const QString &exportedPath, bool includeLocation, qint64 dpi);

// The resolution tags only, in place of whatever metadata the file had.
bool stampResolution(const QString &exportedPath, qint64 dpi);

}  // namespace vornel::exporting::ExportMetadata
