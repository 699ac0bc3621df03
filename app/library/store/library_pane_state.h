#pragma once

// What the Library pane shows, decided from the store alone so that it is
// tested without a display: the content area's state, the toolbar's title and
// count, and the background scoring the grid starts while it is on screen.

#include "library/folder_model.h"

#include <QString>

#include <functional>
#include <optional>

namespace vornel::library {

class LibraryStore;

enum class PaneContent { emptyLibrary, grid, loading, noPhotosInLibrary, selectFolder, noPhotosInFolder };

PaneContent paneContent(const FolderModel &folders);

// The symbol and text of a finished empty scope; none for the other states.
struct PanePlaceholder {
  QString symbol;
  QString text;
};
std::optional<PanePlaceholder> panePlaceholder(PaneContent content);

// "All Photos", "Library" or the selected folder's name.
QString paneTitle(const FolderModel &folders);
// The whole scope, before filters: "Loading…", "1 photo", "N photos".
QString paneCountText(const FolderModel &folders);
// "N selected".
QString selectionCountText(qsizetype count);

// The three scoring tasks of the grid. Each has a key; its body runs once
// when the grid comes on screen and again whenever its key changes while the
// grid stays. The keys hold only the scope, the photo count and the need, so
// selection, filters, sizes and marks never start scoring again.
class PaneScoringTasks {
 public:
  struct Keys {
    QString sharpness;
    QString editedState;
    QString syncedToday;
    bool operator==(const Keys &) const = default;
  };

  // The bodies call the store's scoring; tests put spies here.
  explicit PaneScoringTasks(LibraryStore &store);

  static Keys keys(const LibraryStore &store, bool showSharpnessBadge);

  // The grid is on screen with these inputs.
  void update(bool showSharpnessBadge);
  // The grid left the screen: the next update runs every body again.
  void stop() { last_.reset(); }

  std::function<void()> scoreSharpness;
  std::function<void()> scoreEditedState;
  std::function<void()> scoreSyncedToday;

 private:
  LibraryStore &store_;
  std::optional<Keys> last_;
};

}  // namespace vornel::library
