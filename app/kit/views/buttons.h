#pragma once

#include "kit/views/motion.h"
#include "kit/views/pressable_button.h"
#include "kit/views/theme.h"

#include <QWidget>

namespace vornel::kit {

// The application's icon in a square of `size` px, fitted; without an icon,
// a circle in the signature gradient.
class AppIconView : public QWidget {
  Q_OBJECT

 public:
  explicit AppIconView(int size, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  int size_;
};

// The full-width card button of the sign-in screen's provider list: the
// provider's symbol (when given) and title, aligned to the leading edge.
class ProviderButton : public PressableButton {
  Q_OBJECT

 public:
  explicit ProviderButton(const QString &title, const QString &symbol = {}, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;
  void hoverChanged() override;

 private:
  QString symbol_;
  AnimatedNumber hover_;
};

// Puts a rounded fill behind `widget` while the pointer is over it.
void hoverHighlight(QWidget *widget, const QColor &fill = Theme::surfaceRaised(), double radius = Theme::radiusSm);

// A symbol without button chrome, as a button (close, reset …).
class SymbolButton : public QAbstractButton {
  Q_OBJECT

 public:
  SymbolButton(const QString &symbol, const QFont &font, const QColor &tint, QSize frame, QWidget *parent = nullptr);

  QSize sizeHint() const override { return frame_; }
  void setTint(const QColor &tint);
  // Drawn at this opacity; a button at 0 still takes its place.
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString symbol_;
  QFont font_;
  QColor tint_;
  QSize frame_;
  double opacity_ = 1;
};

// A plain-style text button, link-like: only its text, in `font` and
// `color`, with the press response.
class TextLinkButton : public PressableButton {
  Q_OBJECT

 public:
  TextLinkButton(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;

 private:
  QFont font_;
  QColor color_;
};

}  // namespace vornel::kit
