#pragma once

// Small pieces the Library pane's bars share: the chrome background, the
// dividers and a symbol set like text.

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace vornel::library {

// A bar painted with the window-chrome material.
class ChromeBar : public QWidget {
  Q_OBJECT

 public:
  explicit ChromeBar(QWidget *parent = nullptr);

 protected:
  void paintEvent(QPaintEvent *event) override;
};

// One line of text cut in the middle when it lacks room; screen readers
// hear the whole text.
class MiddleElidedLabel : public QWidget {
  Q_OBJECT

 public:
  explicit MiddleElidedLabel(QWidget *parent = nullptr);

  void setText(const QString &text);
  const QString &text() const { return text_; }
  void setTextColor(const QColor &colour);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString text_;
  QColor colour_;
};

// A hairline between the bars, or a 14 px one between items of a bar.
QWidget *horizontalDivider(QWidget *parent);
QWidget *verticalDivider(QWidget *parent);

// A symbol of the icon table at the font's size, hidden from accessibility.
QLabel *symbolLabel(const QString &name, const QFont &font, const QColor &tint, QWidget *parent);

}  // namespace vornel::library
