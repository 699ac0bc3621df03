#pragma once

// The menu a right click on a photo offers, in the grid and the filmstrip
// alike: a tree of sections built afresh for each click from the clicked
// photo, the photos it acts on and the library's state, and the one place
// its choices are carried out.

#include "bridge/preset_info.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vornel::library {
class LibraryStore;
}

namespace vornel::shell {

struct SelectionAction {
  enum class Kind {
    rate,
    applyPreset,
    open,
    pick,
    reject,
    unflag,
    setReference,
    clearReference,
    copy,
    paste,
    sync,
    exportPhotos,
    reveal,
    revealEdits,
    saveMetadata,
    readMetadata,
    deletePhotos,
  };
  Kind kind;
  // For `rate`: 0 clears the rating.
  int rating = 0;
  // For `applyPreset`.
  bridge::PresetInfo preset{};
};

// The photo clicked, and every photo the action applies to (it among them).
struct PhotoCommandContext {
  QString primaryPath;
  QSet<QString> targets;

  bool operator==(const PhotoCommandContext &) const = default;
};

struct SelectionItem {
  // "preset.separator" marks a separator.
  QString id;
  QString title;
  std::optional<SelectionAction> action{};
  // A node with children is a submenu.
  QList<SelectionItem> children{};
  bool isEnabled = true;
};

inline const QString presetSeparatorId = QStringLiteral("preset.separator");

// Sections of items; whoever draws them puts a separator between sections.
// `optionHeld`: whether Alt is down as the menu is built, which turns the
// sync item into the sync with the last scope.
QList<QList<SelectionItem>> selectionSections(const QSet<QString> &targets, const QString &primaryPath,
                                              library::LibraryStore &library, bool optionHeld);

// Makes the targets the grid's selection and the clicked photo its focus,
// then runs the action. `optionHeld` is read again as the item fires.
void performSelectionAction(const SelectionAction &action, const PhotoCommandContext &context,
                            library::LibraryStore &library, bool optionHeld);

}  // namespace vornel::shell
