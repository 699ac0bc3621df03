/*
 * Works out what an export would cover and words the toolbar's texts, with the rules in functions
 * of plain values and one overload that reads those values from the store.
 */
#include "workspace/toolbar_texts.h"

#include "library/store/library_store.h"
#include "session/edit_session.h"

#include <cmath>

namespace vornel::workspace {

std::optional<ExportTargetSummary> exportTargetSummary(bool inDevelop, bool photoOpen, int selectedCount) {
  // In Develop with a photo open, one selected photo still means the open photo, while three
  // selected give photos with a count of 3. The count stays 0 for developPhoto, so check the kind
  // before using it.
  if (inDevelop && selectedCount <= 1 && photoOpen) return ExportTargetSummary{};
  if (selectedCount <= 0) return std::nullopt;
  return ExportTargetSummary{ExportTargetSummary::Kind::photos, selectedCount};
}

std::optional<ExportTargetSummary> exportTargetSummary(const library::LibraryStore &store) {
  return exportTargetSummary(store.module() == shell::WorkspaceModule::Develop, store.session().photoId().has_value(),
                             int(store.gridSelections().size()));
}

QString exportHelpText(const std::optional<ExportTargetSummary> &target) {
  if (!target) return QStringLiteral("Select a photo to export");
  if (target->kind == ExportTargetSummary::Kind::developPhoto) return QStringLiteral("Export open photo");
  if (target->count == 1) return QStringLiteral("Export selected photo");
  return QStringLiteral("Export %1 selected photos").arg(target->count);
}

QString zoomText(double zoomScale, double actualScale) {
  // Written as a negated comparison so that NaN also gives "Fit".
  if (!(zoomScale > 0)) return QStringLiteral("Fit");
  // An actual scale of 0.666 gives 66.6, shown as "67 percent".
  return QStringLiteral("%1 percent").arg(static_cast<qint64>(std::round(actualScale * 100)));
}

}  // namespace vornel::workspace
