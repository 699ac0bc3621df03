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

// A hairline between the bars, or a 14 px one between items of a bar.
QWidget *horizontalDivider(QWidget *parent);
QWidget *verticalDivider(QWidget *parent);

// A symbol of the icon table at the font's size, hidden from accessibility.
QLabel *symbolLabel(const QString &name, const QFont &font, const QColor &tint, QWidget *parent);

}  // namespace vornel::library
