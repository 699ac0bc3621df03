#pragma once

// The parts of a filmstrip tile that depend only on its size and look,
// drawn once and kept: the rounded tile in the canvas colour, a photo's
// thumbnail cut to that shape (its face), and the wash and border over it.
// Tiles sit on whole device pixels, so a strip of tiles of a few sizes
// paints each by blits instead of rasterising rounded shapes every frame;
// a translucent outline drawn directly costs about half a tile's paint.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QSize>

namespace vornel::library {

class FilmstripTilePictures {
 public:
  // A tile `pixels` large on a device of `ratio` pixels per point.
  struct Tile {
    QSize pixels;
    qreal ratio = 1;
    bool operator==(const Tile &) const = default;
  };
  // What goes over the face: an optional wash filling the tile, then the
  // border inside its edge.
  struct Overlay {
    QColor wash;  // transparent for none
    QColor ink;
    double borderWidth = 1;
    bool operator==(const Overlay &) const = default;
  };

  // The rounded tile filled with `canvas`.
  const QImage &blank(const Tile &tile, const QColor &canvas);
  // `thumbnail` fitted in the middle of the blank tile and cut to its shape.
  QImage face(const Tile &tile, const QColor &canvas, const QImage &thumbnail);
  const QImage &overlay(const Tile &tile, const Overlay &overlay);

 private:
  struct Key {
    Tile tile;
    Overlay overlay;  // the canvas colour as the wash for a blank
    bool blank = false;
    bool operator==(const Key &) const = default;
    friend size_t qHash(const Key &key, size_t seed) {
      return qHashMulti(seed, key.tile.pixels.width(), key.tile.pixels.height(), key.tile.ratio,
                        key.overlay.wash.rgba(), key.overlay.ink.rgba(), key.overlay.borderWidth, key.blank);
    }
  };
  const QImage &kept(const Key &key);

  QHash<Key, QImage> pictures_;
};

}  // namespace vornel::library
