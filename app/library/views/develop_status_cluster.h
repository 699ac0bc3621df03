#pragma once

// The trailing end of the Develop bench: one row telling what the library
// and the open photo are doing. It holds no state; it shows what the library
// store, the edit session and the export controller hold, and changes them
// only through its three links (Reveal, clear the filter, Cancel the export).

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace vornel::kit {
class ElidedLabel;
}

namespace vornel::library {

class LibraryStore;
class CullMarksView;

class DevelopStatusCluster : public QWidget {
  Q_OBJECT

 public:
  explicit DevelopStatusCluster(LibraryStore &library, QWidget *parent = nullptr);

 private:
  void refresh();

  LibraryStore &library_;
  kit::ElidedLabel *statusLine_;
  QAbstractButton *reveal_;
  QAbstractButton *clearFilter_;
  QWidget *exportPill_;
  QLabel *exportText_;
  QLabel *proof_;
  QLabel *autoSync_;
  CullMarksView *marks_;
  QLabel *dimensions_;
  QLabel *megapixels_;
};

}  // namespace vornel::library
