#pragma once

// A translucent shape painted on the calling thread. Qt's raster engine
// hands a translucent fill or antialiased outline of more than a few dozen
// spans to its thread pool in pieces, and on the GUI thread those hand-offs
// cost more than the pixels. Here the shape goes into a scratch picture by
// Source composition, which Qt does inline and which onto transparent
// pixels gives exactly what blending would, and the picture is blended onto
// the painter in one pass: the same pixels as painting it directly.

#include <QBrush>
#include <QPen>

class QPainter;
class QPainterPath;

namespace vornel::kit {

// The path filled with `brush` and nothing stroked.
void fillTranslucentPath(QPainter &painter, const QPainterPath &path, const QBrush &brush);
// The path's outline drawn with `pen` and nothing filled.
void strokeTranslucentPath(QPainter &painter, const QPainterPath &path, const QPen &pen);

}  // namespace vornel::kit
