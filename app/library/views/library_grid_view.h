#pragma once

#include "library/store/library_pane_state.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace vornel::library {

class LibraryGrid;
class LibraryPaneToolbar;
class LibrarySelectionBar;
class LibraryStore;

// The Library module's pane: the toolbar, the selection bar while photos
// are selected, and the grid, a spinner or the right empty state. The whole
// pane takes dropped files and folders. It reads the store and the settings
// and calls the store; as its own state it keeps only the thumbnail size
// (seeded from the settings, never written back) and the drop highlight.
class LibraryGridView : public QWidget {
  Q_OBJECT

 public:
  explicit LibraryGridView(LibraryStore &store, QWidget *parent = nullptr);
  ~LibraryGridView() override;

  LibraryGrid &grid() { return *grid_; }
  PaneScoringTasks &scoringTasks() { return scoring_; }
  double thumbSize() const { return thumbSize_; }
  bool isDropTarget() const { return isDropTarget_; }

 protected:
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  QWidget *makeEmptyLibraryState();
  QWidget *makePlaceholderState();
  QWidget *makeLoadingState();
  void setDropTarget(bool on);
  // Once per event-loop turn, however many changes asked.
  void scheduleRefresh();
  void refresh();
  void applyGrid();

  LibraryStore &store_;
  double thumbSize_;
  bool isDropTarget_ = false;
  bool refreshQueued_ = false;
  PaneScoringTasks scoring_;

  LibraryPaneToolbar *toolbar_;
  QWidget *selectionDivider_;
  LibrarySelectionBar *selectionBar_;
  QStackedWidget *content_;
  QWidget *emptyLibrary_;
  QWidget *placeholder_;
  QLabel *placeholderSymbol_;
  QLabel *placeholderText_;
  QWidget *loading_;
  LibraryGrid *grid_;
  QWidget *highlight_;
};

}  // namespace vornel::library
