#pragma once

#include <QImage>
#include <QMargins>
#include <QRect>

class QPainter;

namespace vornel::kit {

// A floating HUD card's backdrop: the HUD material over the float shadow it
// casts, drawn as the shadow effect draws it but made once per size and
// kept. A card that repaints parts of itself often (a slider being dragged)
// paints this instead of carrying the effect, which would render and blur
// the whole card again at every repaint inside it.
class FloatingBackdrop {
 public:
  // The room the shadow takes around the card.
  static QMargins shadowMargins();

  // Paints the backdrop of the card filling `card` (the painter's
  // coordinates); the shadow spills into shadowMargins() around it.
  void paint(QPainter &painter, const QRect &card, double radius);

 private:
  struct Look {
    QSize size;
    double radius = 0;
    qreal pixelRatio = 1;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    bool operator==(const Look &) const = default;
  };
  static QImage picture(const Look &look);

  Look look_;
  QImage picture_;
};

}  // namespace vornel::kit
