/*
 * Works out what an export would act on and hands it to the export controller. The commands go
 * through exportTargetNow(), which resolves the target from the listing, the selection, the module
 * and the open photo, and then holds back a develop photo while another is opening.
 * canPresentExport() answers the menus separately.
 */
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
  // Spares the walk over the whole listing when nothing is selected.
  if (d_->grid.selection().isEmpty()) return false;
  const QList<LibraryPhoto> &photos = d_->folders->photos();
  // The selection can name photos the listing does not hold; those alone do not enable export.
  return std::any_of(photos.begin(), photos.end(),
                     [this](const LibraryPhoto &photo) { return d_->grid.selection().contains(photo.id); });
}

// Empty when nothing resolves or the develop photo is refused. Targets of another kind are not
// held up by an opening photo.
std::optional<exporting::ExportTarget> LibraryStore::exportTargetNow(
    const std::optional<QSet<QString>> &explicitSelection) {
  std::optional<exporting::ExportTarget> target = resolveExportTarget(explicitSelection);
  // The photo installed is not the one the window names while another opens.
  if (target && target->kind == exporting::ExportTarget::Kind::DevelopPhoto && refuseWhileOpening()) return {};
  return target;
}

void LibraryStore::presentExport(const std::optional<QSet<QString>> &explicitSelection) {
  exporting::presentExport(d_->exportController, exportTargetNow(explicitSelection));
}

void LibraryStore::exportWithPreset(const exporting::ExportPreset &preset,
                                    const std::optional<QSet<QString>> &explicitSelection) {
  exporting::exportWithPreset(d_->exportController, preset, exportTargetNow(explicitSelection));
}

// No explicit selection is given, so the current context alone decides the target.
void LibraryStore::exportWithLastPreset() {
  exporting::exportWithLastPreset(d_->exportController, exportTargetNow(std::nullopt));
}

}  // namespace vornel::library
