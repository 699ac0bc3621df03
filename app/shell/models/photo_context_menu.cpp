/*
 * Describes the context menu of a photo selection as data and carries out the chosen entry.
 * selectionSections builds groups of items from the selection, the open session and the library;
 * each item holds an id, a title, an enabled state and either an action or children.
 * performSelectionAction later takes such an action with the photos it applies to and calls the
 * library or its session. Both take the state of the option key, which has to agree between the
 * two calls for the sync title to match what happens.
 */
#include "shell/models/photo_context_menu.h"

#include "bridge/preset_info.h"
#include "library/store/library_store.h"
#include "presets/preset_order.h"
#include "presets/preset_store.h"
#include "session/edit_session.h"

#include <QFileInfo>

namespace vornel::shell {

namespace {

using Kind = SelectionAction::Kind;

SelectionItem item(const QString &id, const QString &title, SelectionAction action, bool enabled = true) {
  return SelectionItem{id, title, action, {}, enabled};
}

// Shorthand for actions that need no rating or preset.
SelectionItem item(const QString &id, const QString &title, Kind kind, bool enabled = true) {
  return item(id, title, SelectionAction{kind}, enabled);
}

QList<SelectionItem> ratingChildren() {
  QList<SelectionItem> children;
  for (int stars = 1; stars <= 5; ++stars) {
    // The star count travels in the action itself, so the id is not parsed when the item is
    // chosen.
    children.append(item(QStringLiteral("rating.%1").arg(stars),
                         stars == 1 ? QStringLiteral("1 Star") : QStringLiteral("%1 Stars").arg(stars),
                         SelectionAction{Kind::rate, stars}));
  }
  // Rating 0 is a real value that clears the stars, not the absence of a rating.
  children.append(item(QStringLiteral("rating.0"), QStringLiteral("None"), SelectionAction{Kind::rate, 0}));
  return children;
}

// Lists the user's presets first, in the store's order, then the built-in ones sorted by name.
QList<SelectionItem> presetChildren(library::LibraryStore &library) {
  QList<SelectionItem> children;
  for (const presets::PresetAsset &asset : library.presetStore().assets()) {
    // User presets are identified by asset id and built-in ones by name; the differing prefixes
    // keep the two sets of ids apart even when names coincide.
    children.append(item(QStringLiteral("preset.user.") + asset.id, asset.name,
                         SelectionAction{Kind::applyPreset, 0, asset.asPresetInfo()}));
  }
  const QList<bridge::PresetInfo> builtIns = presets::sortedByName(library.presets());
  // At this point the list holds user presets only, so the separator appears just when both groups
  // have entries.
  if (!children.isEmpty() && !builtIns.isEmpty()) children.append(SelectionItem{presetSeparatorId, QString()});
  for (const bridge::PresetInfo &preset : builtIns)
    children.append(item(QStringLiteral("preset.builtin.") + preset.name, preset.name,
                         SelectionAction{Kind::applyPreset, 0, preset}));
  return children;
}

}  // namespace

// Each inner list is one section of the menu, in display order. Items that do not apply are mostly
// kept but disabled, so the menu keeps its shape; only the reference entry switches between two
// items.
QList<QList<SelectionItem>> selectionSections(const QSet<QString> &targets, const QString &primaryPath,
                                              library::LibraryStore &library, bool optionHeld) {
  const qsizetype count = targets.size();
  // Three targets give "Rejected (3)", a single one plain "Rejected".
  const QString suffix = count >= 2 ? QStringLiteral(" (%1)").arg(count) : QString();
  const session::EditSession &session = library.session();
  const bool photoOpen = session.photoId().has_value();
  // Syncing needs a source and at least one other photo: the open photo must itself be among two
  // or more targets. The count in the title therefore includes the source.
  const bool syncable = photoOpen && count >= 2 && targets.contains(session.photoPath().value_or(QString()));
  const QString syncTitle = optionHeld ? QStringLiteral("Sync with Last Scope (%1)").arg(count)
                                       : QStringLiteral("Sync Settings to %1 Selected…").arg(count);
  // Decides whether the reference entry clears or sets; either way it needs an open photo.
  const bool referenced = session.referencePath() == primaryPath;
  // Asks the disk each time the menu is built, and only about the clicked photo, not the other
  // targets.
  const bool exists = QFileInfo::exists(primaryPath);

  // A parent entry has no action of its own; its children carry them.
  SelectionItem rating{QStringLiteral("rating"), QStringLiteral("Set Rating"), std::nullopt, ratingChildren()};
  SelectionItem presets{QStringLiteral("preset.apply"), QStringLiteral("Apply Preset"), std::nullopt,
                        presetChildren(library)};
  // Without any preset the submenu would open empty, so it is disabled.
  presets.isEnabled = !presets.children.isEmpty();

  return {
      {item(QStringLiteral("photo.open"), QStringLiteral("Open in Develop"), Kind::open, exists)},
      {item(QStringLiteral("cull.pick"), QStringLiteral("Flagged (Pick)") + suffix, Kind::pick),
       item(QStringLiteral("cull.reject"), QStringLiteral("Rejected") + suffix, Kind::reject),
       item(QStringLiteral("cull.none"), QStringLiteral("Unflagged") + suffix, Kind::unflag)},
      {rating},
      {presets,
       referenced
           ? item(QStringLiteral("reference.clear"), QStringLiteral("Clear Reference"), Kind::clearReference, photoOpen)
           : item(QStringLiteral("reference.set"), QStringLiteral("Set as Reference"), Kind::setReference, photoOpen)},
      {item(QStringLiteral("settings.copy"), QStringLiteral("Copy Settings…"), Kind::copy, exists),
       item(QStringLiteral("settings.paste"), QStringLiteral("Paste Settings") + suffix, Kind::paste,
            library.developClipboard().has_value()),
       item(QStringLiteral("settings.sync"), syncTitle, Kind::sync, syncable)},
      {item(QStringLiteral("output.export"),
            count < 2 ? QStringLiteral("Export…") : QStringLiteral("Export %1 Photos…").arg(count),
            Kind::exportPhotos)},
      {item(QStringLiteral("file.reveal"), QStringLiteral("Reveal in File Manager"), Kind::reveal, exists),
       item(QStringLiteral("file.revealEdits"), QStringLiteral("Show Edits in File Manager"), Kind::revealEdits),
       item(QStringLiteral("metadata.save"), QStringLiteral("Save Metadata to File"), Kind::saveMetadata, exists),
       item(QStringLiteral("metadata.read"), QStringLiteral("Read Metadata from File"), Kind::readMetadata, exists)},
      {item(QStringLiteral("file.delete"),
            count < 2 ? QStringLiteral("Move Photo to Trash…") : QStringLiteral("Move %1 Photos to Trash…").arg(count),
            Kind::deletePhotos, exists)},
  };
}

void performSelectionAction(const SelectionAction &action, const PhotoCommandContext &context,
                            library::LibraryStore &library, bool optionHeld) {
  // Comes first because some calls below, such as applyPresetToGridSelection and syncSettings, are
  // handed no photos and rely on the library's own idea of the selection.
  library.activatePhotoCommandContext(context.primaryPath, context.targets);
  const QString &clicked = context.primaryPath;
  // There is no default case, so a new kind needs its own case here or choosing it does nothing
  // beyond the activation above. Some kinds act on all targets, others on the clicked photo alone.
  switch (action.kind) {
    // Rating and flag share one call: this passes a rating without a flag, while pick, reject and
    // unflag pass a flag without a rating.
    case Kind::rate: library.setCull(context.targets, action.rating, std::nullopt); break;
    case Kind::applyPreset: library.applyPresetToGridSelection(action.preset); break;
    case Kind::open: library.openInDevelop(clicked); break;
    case Kind::pick: library.setCull(context.targets, std::nullopt, library::CullFlag::pick); break;
    case Kind::reject: library.setCull(context.targets, std::nullopt, library::CullFlag::reject); break;
    case Kind::unflag: library.setCull(context.targets, std::nullopt, library::CullFlag::none); break;
    case Kind::setReference: library.session().setReference(clicked); break;
    case Kind::clearReference: library.session().clearReference(); break;
    case Kind::copy: library.copySettings(clicked); break;
    case Kind::paste: library.pasteSettings(context.targets); break;
    case Kind::sync:
      // With the key held the sync runs at once, as the title "Sync with Last Scope" says;
      // otherwise the user is first asked for the scope.
      if (optionHeld)
        library.syncSettings();
      else
        library.presentSyncSettingsScope();
      break;
    case Kind::exportPhotos: library.presentExport(context.targets); break;
    case Kind::reveal: library.revealInFinder(clicked); break;
    case Kind::revealEdits: library.revealEditsInFinder(clicked); break;
    case Kind::saveMetadata: library.saveMetadataToFile(clicked); break;
    case Kind::readMetadata: library.readMetadataFromFile(clicked); break;
    case Kind::deletePhotos: library.deletePhotos(context.targets); break;
  }
}

}  // namespace vornel::shell
