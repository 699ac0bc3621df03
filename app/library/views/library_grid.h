#pragma once

// The library's photo grid: one section per day under its date header,
// fixed t × (t + 20) cells, scrolling vertically. It paints what the
// coordinator and the cell states say and forwards clicks, keys and
// right-clicks to the coordinator; it holds no library state of its own.

#include "library/grid_cell_state.h"
#include "library/grid_coordinator.h"
#include "library/thumbnail_provider.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace vornel::library {

class LibraryGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // One cell on screen: where it is (viewport coordinates) and what it shows.
  struct VisibleCell {
    GridIndexPath path;
    QRectF rect;
    const GridCellState *state = nullptr;
  };

  explicit LibraryGrid(ThumbnailProvider &provider = ThumbnailProvider::shared(), QWidget *parent = nullptr);
  ~LibraryGrid() override;

  // onSelect and onOpen go out through it.
  GridCoordinator &coordinator() { return coordinator_; }
  // Reloads every cell when the photos, their days, the size or a badge
  // changed; otherwise refreshes the visible cells in place.
  void apply(GridInputs inputs, bool force = false);

  // The photo's file changed under its thumbnail: its cell, when it has
  // one, loads it anew.
  void reloadFileThumbnail(const QString &photoId);

  // Shown on a right-click with the photos it acts on; no menu without one.
  std::function<void(const GridContextTargets &targets, const QPoint &globalPos)> onContextMenu;

  // The cells on screen, in grid order.
  QList<VisibleCell> visibleCells() const;
  // The date and count a header shows.
  static QString headerDateText(const DayGroup &group);
  static QString headerCountText(const DayGroup &group);

 signals:
  // Every cell was configured afresh.
  void reloaded();

 protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  bool viewportEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  struct Cell {
    GridIndexPath path;
    std::unique_ptr<GridCellState> state;
    std::unique_ptr<QVariantAnimation> fade;
    // The image at device size, made when the image or the size changes.
    QPixmap pixmap;
    qint64 pixmapImageKey = 0;
    QSizeF pixmapSize;
  };

  QRectF visibleContentRect() const;
  void updateScrollRange();
  // Gives every visible item a cell and returns the others to the pool;
  // `reconfigure` configures the kept cells afresh as well.
  void layoutCells(bool reconfigure);
  void configure(Cell &cell);
  Cell &takeFreeCell();
  void prefetchAround();
  // The focus scroll the coordinator asks for.
  void scrollToItem(GridIndexPath path);
  // The smallest scroll that shows the item.
  void showItem(GridIndexPath path);
  // Scroll changes of the grid's own, which keep the focus scroll.
  void setOwnScroll(const std::function<void()> &change);
  std::optional<GridIndexPath> itemAt(QPoint viewportPoint) const;
  void setHovered(std::optional<QString> photoId);
  void paintCell(QPainter &painter, Cell &cell, const QRectF &rect);
  const QPixmap &pixmapFor(Cell &cell, const QRectF &thumbArea);
  // The backdrop as it is, or blended onto the window's colour.
  const QPixmap &thumbBackdrop(const QSizeF &thumbArea, bool onWindow);

  ThumbnailProvider &provider_;
  GridCoordinator coordinator_;
  GridGeometry geometry_{160, 0, {}};
  // The cells on screen by photo id, and the ones waiting for reuse.
  QHash<QString, Cell *> live_;
  std::vector<std::unique_ptr<Cell>> cells_;
  QList<Cell *> pool_;
  std::optional<QString> hoveredId_;
  // The last focus scroll, kept until someone else scrolls: laid out at
  // another width (a pane made before it has its size, a stack page shown
  // again, a resized window) the grid makes it again from where it began,
  // so the focused photo stays in view.
  struct FocusScroll {
    QString photoId;
    int from = 0;
  };
  std::optional<FocusScroll> focusScroll_;
  bool ownScroll_ = false;
  QRectF lastPrefetchRect_;
  // The rounded square behind every thumbnail, drawn once per size. The
  // raster engine copies the opaque one onto the window but blends the
  // translucent one pixel by pixel.
  QPixmap backdrop_;
  QPixmap backdropOnWindow_;
};

}  // namespace vornel::library
