/*
 * Decides what an export command acts on and passes it to the controller. `resolveExportTarget`
 * yields the open photo, a non-empty list of photos or nothing, and the other functions do nothing
 * when there is no target. Presenting opens the sheet, while the preset functions start the export
 * directly.
 */
#include "export/controller/export_target.h"

namespace vornel::exporting {

using library::LibraryPhoto;

namespace {

// Walks the library rather than the ids, which gives library order and drops ids the library no
// longer holds.
QList<LibraryPhoto> inLibraryOrder(const QList<LibraryPhoto> &libraryPhotos, const QSet<QString> &ids) {
  QList<LibraryPhoto> photos;
  for (const LibraryPhoto &photo : libraryPhotos)
    if (ids.contains(photo.id)) photos.append(photo);
  return photos;
}

std::optional<ExportTarget> photosTarget(QList<LibraryPhoto> photos) {
  if (photos.isEmpty()) return std::nullopt;
  return ExportTarget{ExportTarget::Kind::Photos, std::move(photos)};
}

}  // namespace

std::optional<ExportTarget> resolveExportTarget(const ExportContext &context,
                                                const std::optional<QSet<QString>> &explicitSelection) {
  // An empty explicit selection gives nothing; it does not fall back to the grid or the open
  // photo.
  if (explicitSelection) return photosTarget(inLibraryOrder(context.libraryPhotos, *explicitSelection));

  QSet<QString> selectedIds;
  for (const LibraryPhoto &photo : context.selectedPhotos) selectedIds.insert(photo.id);
  QList<LibraryPhoto> selected = inLibraryOrder(context.libraryPhotos, selectedIds);
  // One selected photo is not enough in Develop: the open photo is exported even if the grid has
  // another selected.
  if (context.inDevelop && selected.size() <= 1 && context.photoOpen)
    return ExportTarget{ExportTarget::Kind::DevelopPhoto, {}};
  return photosTarget(std::move(selected));
}

void presentExport(ExportController &controller, const std::optional<ExportTarget> &target) {
  if (!target) return;
  if (target->kind == ExportTarget::Kind::DevelopPhoto)
    controller.presentSingle();
  else
    controller.presentBatch(target->photos);
}

void exportWithPreset(ExportController &controller, const ExportPreset &preset,
                      const std::optional<ExportTarget> &target) {
  if (!target) return;
  // Comes first because the start takes the options the controller holds at that moment.
  controller.applyPreset(preset);
  if (target->kind == ExportTarget::Kind::DevelopPhoto)
    controller.startSingleExport();
  else
    controller.startBatch(target->photos);
}

void exportWithLastPreset(ExportController &controller, const std::optional<ExportTarget> &target) {
  if (const auto preset = controller.lastPreset()) exportWithPreset(controller, *preset, target);
}

}  // namespace vornel::exporting
