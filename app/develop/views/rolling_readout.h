#pragma once

#include "kit/views/motion.h"

#include <QString>
#include <QWidget>

namespace vornel::develop {

// One line of text, centred, whose changes roll in (counting up) with the
// press motion; under Reduce Motion a change shows at once. The text colour
// is the palette's window text.
class RollingReadout : public QWidget {
  Q_OBJECT

 public:
  explicit RollingReadout(QWidget *parent = nullptr);

  // The text shown once a roll under way has ended.
  const QString &text() const { return text_; }
  void setText(const QString &text);
  // How far the current change has rolled in: 1 once it rests.
  double progress() const { return roll_.value(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString from_;
  QString text_;
  kit::AnimatedNumber roll_;
};

}  // namespace vornel::develop
