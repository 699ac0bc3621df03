#pragma once

#include "kit/badges.h"

#include <QColor>
#include <QString>
#include <QWidget>

namespace vornel::kit {

// What a badge shows: a symbol, a tint and a label.
struct BadgeLook {
  QString systemImage{};
  QColor tint{};
  QString label{};
};

BadgeLook badgeLook(PresetCategory category);
BadgeLook badgeLook(SourceFormat format);
BadgeLook badgeLook(EditState state);

// A capsule tag in the badge's tint.
class BadgeView : public QWidget {
  Q_OBJECT

 public:
  explicit BadgeView(BadgeLook badge, bool showLabel = true, bool compact = false, QWidget *parent = nullptr);

  void setBadge(BadgeLook badge);
  void setShowLabel(bool showLabel);
  void setCompact(bool compact);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  const QFont &font() const;

  BadgeLook badge_;
  bool showLabel_;
  bool compact_;
};

}  // namespace vornel::kit
