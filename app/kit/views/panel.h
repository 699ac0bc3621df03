#pragma once

#include "kit/views/theme.h"

#include <QWidget>

namespace vornel::kit {

// A padded block on the panel colour with rounded corners and a hairline
// edge; its contents go into a layout set on it.
class Panel : public QWidget {
  Q_OBJECT

 public:
  explicit Panel(QWidget *parent = nullptr, double padding = Theme::padContent, double radius = Theme::panelRadius);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  double radius_;
};

// The upper-case caption that heads a panel.
class PanelHeader : public QWidget {
  Q_OBJECT

 public:
  explicit PanelHeader(const QString &title, QWidget *parent = nullptr);

  const QString &title() const { return title_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  static QFont headerFont();
  QString title_;
};

}  // namespace vornel::kit
