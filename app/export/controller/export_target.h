#pragma once

// What an export command acts on: the photo open in Develop, or library
// photos. The library store resolves it from its module, its grid selection
// or a context menu's photos, and hands it to the export controller.

#include "export/controller/export_controller.h"
#include "photos/library_photo.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vornel::exporting {

struct ExportTarget {
  enum class Kind { Photos, DevelopPhoto };
  Kind kind = Kind::DevelopPhoto;
  QList<library::LibraryPhoto> photos{};  // in library order, for Photos

  bool operator==(const ExportTarget &) const = default;
};

struct ExportContext {
  QList<library::LibraryPhoto> libraryPhotos;   // the folder's photos, in library order
  QList<library::LibraryPhoto> selectedPhotos;  // the grid's selection
  bool inDevelop = false;
  bool photoOpen = false;
};

// An explicit selection (photo ids) takes its photos alone; otherwise
// Develop exports a selection of several photos or else the open photo, and
// the library its selection. Nothing when nothing fits.
std::optional<ExportTarget> resolveExportTarget(const ExportContext &context,
                                                const std::optional<QSet<QString>> &explicitSelection);

// Opens the export sheet for the target.
void presentExport(ExportController &controller, const std::optional<ExportTarget> &target);
// Applies the preset, then starts exporting the target without the sheet.
void exportWithPreset(ExportController &controller, const ExportPreset &preset,
                      const std::optional<ExportTarget> &target);
// The same with the last applied preset, while it is still saved.
void exportWithLastPreset(ExportController &controller, const std::optional<ExportTarget> &target);

}  // namespace vornel::exporting
