/*
 * Reads the folder model and the store, and answers with plain values: a content state, a
 * placeholder, a title and count texts. Those functions keep nothing between calls, so the caller
 * asks again after a change. PaneScoringTasks does remember: it turns the store's state into three
 * text keys, compares them with the last ones and calls a scoring body when a key that needs one
 * differs.
 */
#include "library/store/library_pane_state.h"

#include "library/store/library_store.h"
#include "basics/smart_collection.h"

namespace vornel::library {

// The order of the tests decides. Photos already listed win over a running enumeration, so the
// grid appears while the rest still loads, and the all-photos scope is settled before a missing
// folder could ask the user to select one.
PaneContent paneContent(const FolderModel &folders) {
  if (!folders.hasRoots()) return PaneContent::emptyLibrary;
  if (!folders.photos().isEmpty()) return PaneContent::grid;
  if (folders.isEnumerating()) return PaneContent::loading;
  if (folders.isShowingAllPhotos()) return PaneContent::noPhotosInLibrary;
  if (!folders.selectedFolderID()) return PaneContent::selectFolder;
  return PaneContent::noPhotosInFolder;
}

std::optional<PanePlaceholder> panePlaceholder(PaneContent content) {
  switch (content) {
    case PaneContent::noPhotosInLibrary:
      return PanePlaceholder{QStringLiteral("photo"), QStringLiteral("No photos in your library yet")};
    case PaneContent::selectFolder:
      return PanePlaceholder{QStringLiteral("folder"), QStringLiteral("Select a folder to view its photos")};
    case PaneContent::noPhotosInFolder:
      return PanePlaceholder{QStringLiteral("photo"), QStringLiteral("No photos in this folder")};
    // Named instead of caught by a default, so a compiler that checks enum switches can point at a
    // state added later.
    case PaneContent::emptyLibrary:
    case PaneContent::grid:
    case PaneContent::loading: break;
  }
  return std::nullopt;
}

QString paneTitle(const FolderModel &folders) {
  if (folders.isShowingAllPhotos()) return QStringLiteral("All Photos");
  if (const std::optional<FolderItem> folder = folders.selectedFolder()) return folder->name;
  return QStringLiteral("Library");
}

QString paneCountText(const FolderModel &folders) {
  const qsizetype count = folders.photos().size();
  // An enumeration with 12 photos so far reads "12 photos"; a finished empty scope reads "0
  // photos".
  if (folders.isEnumerating() && count == 0) return QStringLiteral("Loading…");
  if (count == 1) return QStringLiteral("1 photo");
  return QString::number(count) + QStringLiteral(" photos");
}

QString selectionCountText(qsizetype count) { return QString::number(count) + QStringLiteral(" selected"); }

// The bodies capture the parameter, because store_ is declared after them and is not yet bound
// when they are made. They refer to the store, which must outlive this object.
PaneScoringTasks::PaneScoringTasks(LibraryStore &store)
    : scoreSharpness([&store] { store.ensureSharpnessScored(); }),
      scoreEditedState([&store] { store.ensureEditedStateScored(); }),
      scoreSyncedToday([&store] { store.ensureSyncedTodayScored(); }),
      store_(store) {}

// With all photos shown, 120 of them, the badge on and no collection selected, the keys are
// "all|120|true", "120|false" and "120|false".
PaneScoringTasks::Keys PaneScoringTasks::keys(const LibraryStore &store, bool showSharpnessBadge) {
  const FolderModel &folders = store.folders();
  const QString count = QString::number(folders.photos().size());
  const QString scope = folders.isShowingAllPhotos() ? QStringLiteral("all")
                                                     : folders.selectedFolderID().value_or(QStringLiteral("none"));
  const auto truth = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  const bool needsSharpness = showSharpnessBadge || store.gridSort() == GridSort::sharpness;
  std::optional<shell::SmartCollection> collection;
  if (store.sidebarSelection()) collection = store.sidebarSelection()->collection();
  const bool needsEditedState = collection && shell::smartCollectionRequiredEditState(*collection).has_value();
  const bool needsSyncedToday = collection && shell::smartCollectionFiltersBySyncedToday(*collection);
  return {scope + u'|' + count + u'|' + truth(needsSharpness), count + u'|' + truth(needsEditedState),
          count + u'|' + truth(needsSyncedToday)};
}

void PaneScoringTasks::update(bool showSharpnessBadge) {
  const Keys now = keys(store_, showSharpnessBadge);
  // The new keys are kept before a body runs, also when they end in "|false". Going from
  // "all|120|false" to "all|120|true" therefore starts sharpness scoring, and a repeated update
  // with the same key does not.
  const std::optional<Keys> before = std::exchange(last_, now);
  if ((!before || before->sharpness != now.sharpness) && now.sharpness.endsWith(QLatin1String("|true")))
    scoreSharpness();
  if ((!before || before->editedState != now.editedState) && now.editedState.endsWith(QLatin1String("|true")))
    scoreEditedState();
  if ((!before || before->syncedToday != now.syncedToday) && now.syncedToday.endsWith(QLatin1String("|true")))
    scoreSyncedToday();
}

}  // namespace vornel::library
