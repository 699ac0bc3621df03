#pragma once

#include "library/views/pane_chrome.h"

#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace vornel::kit {
class Chip;
class ElidedLabel;
}

namespace vornel::library {

class LibraryStore;

// The Library pane's toolbar: the scope's title and photo count, then, once
// the scope has photos, the filter chips, sort, direction, minimum rating and
// the thumbnail size. It reads the store and calls it; the thumbnail size is
// the pane's and is handed back through onThumbSize.
class LibraryPaneToolbar : public ChromeBar {
  Q_OBJECT

 public:
  LibraryPaneToolbar(LibraryStore &store, double thumbSize, QWidget *parent = nullptr);

  // Reads the store again.
  void refresh();

  // The slider was moved.
  std::function<void(double)> onThumbSize = [](double) {};

 private:
  void buildScopeItems();

  LibraryStore &store_;
  kit::ElidedLabel *title_;
  QLabel *count_;
  // Everything shown only while the scope has photos.
  QList<QWidget *> scopeItems_;
  QList<kit::Chip *> chips_;
  QComboBox *sort_;
  QToolButton *direction_;
  QComboBox *minimumRating_;
  QSlider *size_;
};

}  // namespace vornel::library
