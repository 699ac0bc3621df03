#pragma once

#include "library/views/pane_chrome.h"

class QHBoxLayout;
class QLabel;

namespace vornel::library {

class LibraryStore;

// The bar over the grid while photos are selected: their count, then pick,
// reject and rating for all of them through the store's culling, and a
// preset for all of them at once.
class LibrarySelectionBar : public ChromeBar {
  Q_OBJECT

 public:
  explicit LibrarySelectionBar(LibraryStore &store, QWidget *parent = nullptr);

  void refresh();

 private:
  LibraryStore &store_;
  QLabel *count_;
};

}  // namespace vornel::library
