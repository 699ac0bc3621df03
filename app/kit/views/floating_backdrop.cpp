#include "kit/views/floating_backdrop.h"

#include "kit/views/accessibility_settings.h"
#include "kit/views/chrome_materials.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

#include <memory>

namespace vornel::kit {

QMargins FloatingBackdrop::shadowMargins() {
  static const QMargins margins = [] {
    const std::unique_ptr<QGraphicsDropShadowEffect> shadow(floatShadowEffect());
    const QRect card(0, 0, 100, 100);
    const QRect reach = shadow->boundingRectFor(card).toAlignedRect();
    return QMargins(card.left() - reach.left(), card.top() - reach.top(), reach.right() - card.right(),
                    reach.bottom() - card.bottom());
  }();
  return margins;
}

// The effect itself draws the picture, on a scene holding nothing but the
// card's material, so the shadow is the one the effect gives a card. The
// card sits inside the picture, as the effect clips what it blurs to the
// device.
QImage FloatingBackdrop::picture(const Look &look) {
  QPixmap material(look.size * look.pixelRatio);
  material.setDevicePixelRatio(look.pixelRatio);
  material.fill(Qt::transparent);
  {
    QPainter painter(&material);
    paintHudMaterial(painter, QRectF(QPointF(0, 0), QSizeF(look.size)), look.radius);
  }
  const QMargins room = shadowMargins();
  QGraphicsScene scene;
  QGraphicsPixmapItem *card = scene.addPixmap(material);
  card->setPos(room.left(), room.top());
  card->setGraphicsEffect(floatShadowEffect());

  const QSize whole = look.size.grownBy(room);
  QImage picture(whole * look.pixelRatio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(look.pixelRatio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  const QRectF area(QPointF(0, 0), QSizeF(whole));
  scene.render(&painter, area, area);
  return picture;
}

void FloatingBackdrop::paint(QPainter &painter, const QRect &card, double radius) {
  if (card.isEmpty()) return;
  const AccessibilitySettings settings = accessibilitySettings();
  const Look look{card.size(), radius, painter.device()->devicePixelRatioF(), settings.reduceTransparency,
                  settings.increaseContrast};
  if (picture_.isNull() || !(look == look_)) {
    picture_ = picture(look);
    look_ = look;
  }
  const QMargins room = shadowMargins();
  painter.drawImage(card.topLeft() - QPoint(room.left(), room.top()), picture_);
}

}  // namespace vornel::kit
