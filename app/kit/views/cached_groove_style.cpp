#include "kit/views/cached_groove_style.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace vornel::kit {

// A proxy without a base style would make the platform's default style,
// not the one the application chose.
CachedGrooveStyle::CachedGrooveStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void CachedGrooveStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                           const QWidget *widget) const {
  const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
  // A transient bar fades and widens its groove with the pointer: drawn as
  // the style draws it.
  if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarGroove) ||
      styleHint(SH_ScrollBar_Transient, option, widget)) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  // The pixels drawn into: a widget's painter may be redirected into an
  // image of another ratio than the widget's own.
  const double ratio = painter->paintEngine()->paintDevice()->devicePixelRatio();
  const Look look{bar->rect.size(), ratio, bar->palette.cacheKey(), int(bar->state), int(bar->orientation)};
  if (groove_.isNull() || !(look == grooveLook_)) {
    QImage groove((QSizeF(look.size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    groove.setDevicePixelRatio(ratio);
    groove.fill(Qt::transparent);
    QStyleOptionSlider grooveOnly = *bar;
    grooveOnly.rect = QRect(QPoint(), look.size);
    grooveOnly.subControls = SC_ScrollBarGroove;
    QPainter picture(&groove);
    QProxyStyle::drawComplexControl(control, &grooveOnly, &picture, widget);
    picture.end();
    // The pixmap of an opaque picture has no alpha channel, and is copied
    // onto the window rather than blended (which Qt also hands to its
    // thread pool over this many rows).
    groove_ = QPixmap::fromImage(std::move(groove));
    grooveLook_ = look;
  }
  painter->drawPixmap(bar->rect.topLeft(), groove_);
  QStyleOptionSlider rest = *bar;
  rest.subControls &= ~SC_ScrollBarGroove;
  QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

}  // namespace vornel::kit
