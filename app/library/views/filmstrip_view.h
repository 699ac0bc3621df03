#pragma once

// The strip of photo tiles under Develop: the library's current photos in
// the grid's order, the open one marked, clicks that open or extend the
// selection, a pill that syncs settings to a multi-selection, a band on
// top that resizes it, and the open photo dragged out as an exported file.
// Only tiles near the visible part load images; an edited photo shows its
// graded look, as in the grid.

#include "library/filmstrip_layout.h"
#include "library/grid_coordinator.h"
#include "photos/library_photo.h"
#include "library/thumbnail_loader.h"
#include "library/views/filmstrip_tile_pictures.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::library {

class LibraryStore;
class FilmstripDragExport;
class FilmstripRow;
class FilmstripResizeBand;

class FilmstripView : public QWidget {
  Q_OBJECT

 public:
  explicit FilmstripView(LibraryStore &library, ThumbnailProvider &provider = ThumbnailProvider::shared(),
                         QWidget *parent = nullptr);
  ~FilmstripView() override;

  // Shown on a right-click with the photos it acts on, as in the grid.
  std::function<void(const GridContextTargets &targets, const QPoint &globalPos)> onContextMenu;

  double tileHeight() const;
  double rowHeight() const;
  // A tile's place in the row's own coordinates (scrolled), if listed.
  std::optional<QRectF> tileRect(const QString &photoId) const;
  double scrollOffset() const { return offset_; }
  void setScrollOffset(double offset);
  // Where the scroll is heading (the offset itself when not moving).
  double scrollTarget() const;
  const QList<LibraryPhoto> &photos() const { return photos_; }
  bool hasImage(const QString &photoId) const { return images_.contains(photoId); }

  FilmstripResizeBand *resizeBand() const { return band_; }
  QWidget *row() const;
  QWidget *pill() const { return pill_; }
  QLabel *pillLabel() const { return pillLabel_; }
  QPushButton *syncButton() const { return syncButton_; }
  FilmstripDragExport &dragExport() const { return *dragExport_; }

  QSize sizeHint() const override;

 private:
  friend class FilmstripRow;

  struct Tile {
    bool active;
    bool selected;
  };
  void reloadPhotos();
  // Every tile's width afresh, then the row.
  void relayout();
  // The row from the tile widths as they stand.
  void layOutTiles();
  void refreshPill();
  void followOpenPhoto();
  std::optional<double> openPhotoCentredOffset() const;
  // Where the strip stands once its row or its tiles change size: the open
  // photo centred while it follows it (a centring scroll heads for the new
  // place), else where it was, as far as the new width allows.
  void settleOffset();
  void animateTo(double offset);
  double maxOffset() const;
  // Loads images of the tiles near the viewport and lets go of the far ones.
  void loadNearViewport();
  // Tiles whose graded look came, changed or went show it, or their file
  // thumbnail again.
  void followGradedThumbs();
  // Tiles that showed these photos' images load them anew.
  void reloadTiles(const QSet<QString> &photoIds);
  // A tile's image, arrived or found cached, and the width it gives the tile.
  void accept(const QString &photoId, const QImage &image);
  QRectF tileRectAt(int index, double tileHeight) const;
  std::optional<int> indexAt(double rowX) const;
  void clickAt(int index, Qt::KeyboardModifiers modifiers);
  void contextMenuAt(int index, const QPoint &globalPos);
  QString tileTooltip(const LibraryPhoto &photo) const;
  void paintRow(QPainter &painter, const QRect &area);
  // `rect` lies on whole device pixels, `tile` pixels large.
  void paintTile(QPainter &painter, const QRectF &rect, const FilmstripTilePictures::Tile &tile,
                 const LibraryPhoto &photo);
  // The photo's thumbnail cut to its tile, made when the tile or the image changes.
  const QImage &face(const QString &photoId, const FilmstripTilePictures::Tile &tile, const QImage &image);

  LibraryStore &library_;
  ThumbnailLoader loader_;
  FilmstripResizeBand *band_;
  FilmstripRow *row_;
  FilmstripDragExport *dragExport_;
  QWidget *pill_;
  QLabel *pillLabel_;
  QPushButton *syncButton_;
  // Shares the store's list: read through at() and as_const, never copied.
  QList<LibraryPhoto> photos_;
  QHash<QString, int> indexById_;
  QList<double> widths_;
  filmstrip::RowLayout layout_;
  // Images arrive in bursts as the strip scrolls; each changes one width
  // but moves every tile after it, so the row is laid out once a burst.
  bool layoutQueued_ = false;
  // Whether the strip keeps the open photo centred, until the photographer
  // scrolls away: tiles widening as their images arrive and the row resizing
  // would otherwise carry it off. A hidden row keeps the width it last had
  // and is laid out only after it shows, so a photo opened while the strip
  // is hidden is centred then.
  bool followsOpenPhoto_ = false;
  double offset_ = 0;
  std::unique_ptr<QVariantAnimation> scroll_;
  // Images of the tiles near the viewport; sizes of every image seen, so a
  // tile keeps its width after its image is let go.
  QHash<QString, QImage> images_;
  QHash<QString, QSize> imageSizes_;
  // The tiles whose image is their photo's graded look.
  QSet<QString> graded_;
  struct Face {
    FilmstripTilePictures::Tile tile;
    QColor canvas;
    QImage picture;
  };
  QHash<QString, Face> faces_;  // of the tiles with images
  FilmstripTilePictures tilePictures_;
  std::optional<QString> hoveredId_;
};

// The band on top: a grip shows while hovered; a drag writes the new height
// on every move, starting from the height as stored.
class FilmstripResizeBand : public QWidget {
  Q_OBJECT

 public:
  FilmstripResizeBand(shell::AppDefaults &defaults, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  shell::AppDefaults &defaults_;
  bool hovering_ = false;
  std::optional<double> dragStartHeight_;
  double dragStartY_ = 0;
};

}  // namespace vornel::library
