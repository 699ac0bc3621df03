#pragma once

#include "library/views/pane_chrome.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vornel::library {

class LibraryStore;

// The bar over the grid while photos are selected: their count, then pick,
// reject and rating for all of them through the store's culling, a preset
// for all of them at once, and the sync of the open photo's settings to the
// others.
class LibrarySelectionBar : public ChromeBar {
  Q_OBJECT

 public:
  explicit LibrarySelectionBar(LibraryStore &store, QWidget *parent = nullptr);

  void refresh();
  QPushButton *syncButton() const { return sync_; }

 private:
  LibraryStore &store_;
  QLabel *count_;
  QPushButton *sync_;
};

}  // namespace vornel::library
