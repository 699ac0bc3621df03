#include "library/store/library_store.h"

#include "export/controller/export_target.h"
#include "library/store/library_store_private.h"
#include "session/edit_session.h"

namespace vornel::library {

std::optional<exporting::ExportTarget> LibraryStore::resolveExportTarget(
    const std::optional<QSet<QString>> &explicitSelection) const {
  exporting::ExportContext context;
  context.libraryPhotos = d_->folders->photos();
  context.selectedPhotos = selectedGridPhotos();
  context.inDevelop = d_->module == shell::WorkspaceModule::Develop;
  context.photoOpen = d_->session->photoId().has_value();
  return exporting::resolveExportTarget(context, explicitSelection);
}

// The same truth as resolving the target, without building its photo list:
// menus and the toolbar ask on every change of the selection.
bool LibraryStore::canPresentExport() const {
  if (d_->module == shell::WorkspaceModule::Develop && d_->session->photoId().has_value()) return true;
  if (d_->grid.selection().isEmpty()) return false;
  const QList<LibraryPhoto> &photos = d_->folders->photos();
  return std::any_of(photos.begin(), photos.end(),
                     [this](const LibraryPhoto &photo) { return d_->grid.selection().contains(photo.id); });
}

void LibraryStore::presentExport(const std::optional<QSet<QString>> &explicitSelection) {
  exporting::presentExport(d_->exportController, resolveExportTarget(explicitSelection));
}

void LibraryStore::exportWithPreset(const exporting::ExportPreset &preset,
                                    const std::optional<QSet<QString>> &explicitSelection) {
  exporting::exportWithPreset(d_->exportController, preset, resolveExportTarget(explicitSelection));
}

void LibraryStore::exportWithLastPreset() {
  exporting::exportWithLastPreset(d_->exportController, resolveExportTarget(std::nullopt));
}

}  // namespace vornel::library
