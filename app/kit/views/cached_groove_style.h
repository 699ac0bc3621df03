#pragma once

// A scroll bar whose groove is drawn once per size and look. The groove
// spans the bar's whole length and is the same at every scroll position,
// yet the style fills and outlines it again at every repaint; over a tall
// bar those fills and lines cover more rows than Qt's raster engine draws
// inline, so each repaint also handed them to its thread pool in pieces.
// The groove is opaque, so its picture copied gives the same pixels; the
// handle and arrows are drawn by the style as before.

#include <QPixmap>
#include <QProxyStyle>

namespace vornel::kit {

class CachedGrooveStyle final : public QProxyStyle {
 public:
  // On top of the application's style.
  CachedGrooveStyle();

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                          const QWidget *widget) const override;

 private:
  // What the groove's picture was drawn for.
  struct Look {
    QSize size;
    double ratio = 0;
    qint64 palette = 0;
    int state = 0;
    int orientation = 0;
    bool operator==(const Look &) const = default;
  };
  mutable Look grooveLook_;
  mutable QPixmap groove_;
};

}  // namespace vornel::kit
