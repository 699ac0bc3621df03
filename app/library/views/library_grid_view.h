#pragma once

#include <QWidget>

class QStackedWidget;

namespace vornel::library {

class LibraryGrid;
class LibraryStore;

// The Library module's pane: the store's photos in the day grid, or, while
// the library has no folder, the invitation to add one. It reads the store
// and forwards the grid's clicks to it; it holds no library state.
class LibraryGridView : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryGridView(LibraryStore &store, QWidget *parent = nullptr);

  LibraryGrid &grid() { return *grid_; }

 private:
  QWidget *makeEmptyLibraryState();
  // Once per event-loop turn, however many store changes asked.
  void scheduleRefresh();
  void refresh();

  LibraryStore &store_;
  QStackedWidget *content_;
  QWidget *emptyLibrary_;
  LibraryGrid *grid_;
  bool refreshQueued_ = false;
};

}  // namespace vornel::library
