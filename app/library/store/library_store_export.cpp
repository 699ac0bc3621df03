#include "library/store/library_store.h"

#include "export/controller/export_target.h"
#include "session/edit_session.h"

namespace vornel::library {

std::optional<exporting::ExportTarget> LibraryStore::resolveExportTarget(
    const std::optional<QSet<QString>> &explicitSelection) const {
  exporting::ExportContext context;
  context.libraryPhotos = folders_->photos();
  context.selectedPhotos = selectedGridPhotos();
  context.inDevelop = module_ == shell::WorkspaceModule::Develop;
  context.photoOpen = session_->photoId().has_value();
  return exporting::resolveExportTarget(context, explicitSelection);
}

// The same truth as resolving the target, without building its photo list:
// menus and the toolbar ask on every change of the selection.
bool LibraryStore::canPresentExport() const {
  if (module_ == shell::WorkspaceModule::Develop && session_->photoId().has_value()) return true;
  if (gridSelections_.isEmpty()) return false;
  const QList<LibraryPhoto> &photos = folders_->photos();
  return std::any_of(photos.begin(), photos.end(),
                     [this](const LibraryPhoto &photo) { return gridSelections_.contains(photo.id); });
}

void LibraryStore::presentExport(const std::optional<QSet<QString>> &explicitSelection) {
  exporting::presentExport(exportController_, resolveExportTarget(explicitSelection));
}

void LibraryStore::exportWithPreset(const exporting::ExportPreset &preset,
                                    const std::optional<QSet<QString>> &explicitSelection) {
  exporting::exportWithPreset(exportController_, preset, resolveExportTarget(explicitSelection));
}

void LibraryStore::exportWithLastPreset() {
  exporting::exportWithLastPreset(exportController_, resolveExportTarget(std::nullopt));
}

}  // namespace vornel::library
