/*
 * Gathers what the session, the export controller, the folder list and the cull store hold at the
 * moment of the call into one value. A field whose condition is not met keeps the default its
 * struct gives it.
 */
#include "library/store/develop_status_source.h"

#include "export/controller/export_controller.h"
#include "library/cull_store.h"
#include "library/folder_model.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"

namespace vornel::library {

DevelopStatusInputs developStatusInputs(LibraryStore &library) {
  const session::EditSession &session = library.session();
  const exporting::ExportController &exports = library.exportController();
  DevelopStatusInputs inputs;
  inputs.statusMessage = library.statusMessage();
  inputs.photoOpen = session.photoId().has_value();
  // The photo the window names, also while it opens: the size is known only
  // once it is installed.
  inputs.photoPath = session.displayPhotoPath();
  if (!session.refusesEdits()) {
    inputs.photoWidth = session.photoWidth();
    inputs.photoHeight = session.photoHeight();
  }
  inputs.hasLastExport = exports.lastExportPath().has_value();
  inputs.isExporting = exports.isExporting();
  // With no progress to report the field is left as it was created.
  if (const auto &progress = exports.progress()) inputs.exportProgress = {{progress->done, progress->total}};
  inputs.gridFilter = library.gridFilter();
  inputs.gridMinimumRating = library.gridMinimumRating();
  // The filmstrip's order is only worth counting while a filter narrows it.
  if (inputs.gridFilter != GridFilter::all || inputs.gridMinimumRating >= 1) {
    // A minimum rating of 1 is enough to fill both counts, even with the filter at all; with a
    // minimum of 0 and no filter neither list is fetched.
    inputs.shownPhotoCount = library.navigationPhotos().size();
    inputs.folderPhotoCount = library.folders().photos().size();
  }
  inputs.proofMode = library.proofMode();
  inputs.autoSyncEnabled = library.autoSyncEnabled();
  inputs.gridSelections = library.gridSelections();
  // Looked up by the path the window names, so the marks already belong to the new photo while it
  // opens.
  if (inputs.photoPath) {
    inputs.cull = library.cullStore().state(*inputs.photoPath);
    inputs.unreadableMarks = library.cullStore().unreadable().value(*inputs.photoPath);
  }
  return inputs;
}

}  // namespace vornel::library
