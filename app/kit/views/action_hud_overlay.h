#pragma once

#include "kit/action_hud_center.h"
#include "kit/views/floating_backdrop.h"
#include "kit/views/motion.h"

#include <QPointer>
#include <QWidget>

namespace vornel::kit {

// Draws the HUD's line at the bottom centre of its parent, which it covers.
// It never takes a click: everything goes to the content below. The line's
// shadow is painted with it: a shadow effect on an overlay this size would
// blur the whole overlay again at every repaint of anything under it.
class ActionHUDOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit ActionHUDOverlay(ActionHUDCenter *center, QWidget *parent);

  // Where the line is drawn now (empty while hidden), in overlay coordinates.
  QRectF lineRect() const;

  static constexpr double bottomGap = 28;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void follow();
  QRectF lineRectFor(const QString &text) const;

  QPointer<ActionHUDCenter> center_;
  QString shownText_;  // kept while the line fades out
  AnimatedNumber presence_;
  FloatingBackdrop backdrop_;
};

}  // namespace vornel::kit
