/*
 * Draws the rounded shapes of a tile once per size, pixel ratio and colours, and hands out the
 * finished images. Blanks and overlays share one bounded cache, a blank being stored as a wash
 * without a border. Faces are built on a copy of the blank and belong to the caller, because they
 * differ by photo.
 */
#include "library/views/filmstrip_tile_pictures.h"

#include "kit/views/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vornel::library {

namespace {

// Tiles of every size and look a strip shows at once, with room to spare;
// past it the pictures of sizes no longer shown are dropped with the rest.
constexpr qsizetype keptPictures = 64;

QImage emptyPicture(const FilmstripTilePictures::Tile &tile) {
  QImage picture(tile.pixels, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  // With the ratio set, painting is in points: 200 pixels at ratio 2 are 100 points wide.
  picture.setDevicePixelRatio(tile.ratio);
  return picture;
}

QRectF pointsOf(const QImage &picture) { return QRectF(QPointF(), picture.deviceIndependentSize()); }

QPainterPath roundedTile(const QRectF &area, double inset = 0) {
  QPainterPath path;
  path.addRoundedRect(area.adjusted(inset, inset, -inset, -inset), kit::Theme::radius - inset,
                      kit::Theme::radius - inset);
  return path;
}

}  // namespace

const QImage &FilmstripTilePictures::blank(const Tile &tile, const QColor &canvas) {
  return kept({tile, {canvas, Qt::transparent, 0}, true});
}

QImage FilmstripTilePictures::face(const Tile &tile, const QColor &canvas, const QImage &thumbnail) {
  // Copied so that the thumbnail isn't painted into the kept blank.
  QImage face = blank(tile, canvas).copy();
  face.setDevicePixelRatio(tile.ratio);
  QPainter painter(&face);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  // Only where the blank tile is, as much as it covers there.
  painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  const QRectF area = pointsOf(face);
  // A 600x400 thumbnail on a 90x90 tile becomes 90x60, with 15 points of canvas above and below.
  const QSizeF fitted = QSizeF(thumbnail.size()).scaled(area.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), thumbnail);
  return face;
}

const QImage &FilmstripTilePictures::overlay(const Tile &tile, const Overlay &overlay) {
  return kept({tile, overlay, false});
}

const QImage &FilmstripTilePictures::kept(const Key &key) {
  if (const auto found = pictures_.constFind(key); found != pictures_.constEnd()) return *found;
  // Emptying or growing the hash ends the references handed out earlier, so a returned picture is
  // good only until the next call that may add one.
  if (pictures_.size() >= keptPictures) pictures_.clear();
  QImage picture = emptyPicture(key.tile);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = pointsOf(picture);
    if (key.overlay.wash.alpha() > 0) painter.fillPath(roundedTile(area), key.overlay.wash);
    if (!key.blank) {
      painter.setPen(QPen(key.overlay.ink, key.overlay.borderWidth));
      painter.setBrush(Qt::NoBrush);
      // A stroke straddles its path; moving the path in by half the width keeps all of it inside
      // the tile. A border of 2 is inset by 1.
      painter.drawPath(roundedTile(area, key.overlay.borderWidth / 2));
    }
  }
  return *pictures_.insert(key, std::move(picture));
}

}  // namespace vornel::library
