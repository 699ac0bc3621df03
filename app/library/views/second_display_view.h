#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace vornel::kit {
class ElidedLabel;
}

namespace vornel::library {

class LibraryGrid;
class LibraryStore;

// The window for a second screen: the scope's photos filtered, sorted and
// grouped as in the main grid, sharing its selection. Everything shown is
// read from the store, so closing the window loses nothing. The grid's
// size and badges are its own, whatever the main grid's settings say.
class SecondDisplayView : public QWidget {
  Q_OBJECT

 public:
  explicit SecondDisplayView(LibraryStore &store, QWidget *parent = nullptr);

  LibraryGrid &grid() { return *grid_; }
  QString titleText() const;
  QString countText() const;
  // The empty state's text; empty while the grid shows.
  QString emptyText() const;

  static constexpr double thumbSize = 160;

  // A new window opens this large; the size the user gives it is kept.
  QSize sizeHint() const override { return {1100, 720}; }

 private:
  // Once per event-loop turn, however many changes asked.
  void scheduleRefresh();
  void refresh();

  LibraryStore &store_;
  bool refreshQueued_ = false;
  kit::ElidedLabel *title_;
  QLabel *count_;
  QStackedWidget *content_;
  QWidget *empty_;
  QLabel *emptyText_;
  LibraryGrid *grid_;
};

}  // namespace vornel::library
