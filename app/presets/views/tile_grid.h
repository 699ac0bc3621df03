#pragma once

// Tiles in as many equal columns as fit, each at least a minimum width,
// with fixed gaps; the height follows the width.

#include <QList>
#include <QWidget>

namespace vornel::presets {

class TileGrid : public QWidget {
  Q_OBJECT

 public:
  TileGrid(int minimumColumnWidth, int gap, QWidget *parent = nullptr);

  // Takes the tile as a child, after the others.
  void addTile(QWidget *tile);
  const QList<QWidget *> &tiles() const { return tiles_; }
  int columns(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void place();
  int rowHeight() const;

  int minimumColumnWidth_;
  int gap_;
  QList<QWidget *> tiles_;
};

}  // namespace vornel::presets
