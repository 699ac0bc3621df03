#pragma once

// The small painted parts the AI card is made of: wrapped text lines, the
// card header, plain text links, the progress bars, the change pills and
// the allowance bar.

#include "kit/views/pressable_button.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace vornel::presets {

// Text wrapped to the width it is given, at most `maxLines` lines (0: no
// limit), its height always fitting its lines.
class CardText : public QWidget {
  Q_OBJECT

 public:
  CardText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent = nullptr);

  const QString &text() const { return text_; }
  void setText(const QString &text);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString text_;
  QFont font_;
  QColor color_;
  int maxLines_;
};

// A symbol and a text without button chrome ("Cancel", "Open your saved
// presets").
class TextLinkButton : public kit::PressableButton {
  Q_OBJECT

 public:
  TextLinkButton(const QString &text, const QString &symbol, const QFont &font, const QColor &color,
                 QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;

 private:
  QString symbol_;
  QFont font_;
  QColor color_;
};

// The first row of every card: a tinted symbol, the title, and a close
// button ("Dismiss").
QWidget *cardHeader(const QString &symbol, const QColor &tint, const QString &title, const QFont &titleFont,
                    std::function<void()> dismiss, QWidget *parent = nullptr);

// Four bars, pulsing between 0.04 and 0.10 white while a request runs; still
// at 0.04 under Reduce Motion.
class ProgressBars : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressBars(QWidget *parent = nullptr);

  double opacity() const { return opacity_; }
  QSize sizeHint() const override;

  static constexpr double restingOpacity = 0.04;
  static constexpr double brightOpacity = 0.10;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  double opacity_ = restingOpacity;
  QPointer<QVariantAnimation> pulse_;
};

// One changed parameter: its label and signed change, green up, red down.
class ChangePill : public kit::PressableButton {
  Q_OBJECT

 public:
  ChangePill(const QString &label, const QString &delta, bool up, QWidget *parent = nullptr);

  const QString &label() const { return label_; }
  const QString &delta() const { return delta_; }
  QColor deltaColor() const;
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;

 private:
  QString label_;
  QString delta_;
  bool up_;
};

// How much of the month's allowance is used: a warm capsule over a track.
class QuotaBar : public QWidget {
  Q_OBJECT

 public:
  QuotaBar(qint64 used, qint64 limit, QWidget *parent = nullptr);

  double fraction() const;
  QSize sizeHint() const override { return {120, 5}; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  qint64 used_;
  qint64 limit_;
};

// One take of the prompt: the photo graded with the take's recipe, outlined
// in the accent colour at 2 px while it is the applied one.
class TakeTile : public QAbstractButton {
  Q_OBJECT

 public:
  TakeTile(std::function<QImage()> image, bool current, QWidget *parent = nullptr);

  bool isCurrent() const { return current_; }
  QSize sizeHint() const override { return {48, 32}; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::function<QImage()> image_;
  bool current_;
};

}  // namespace vornel::presets
