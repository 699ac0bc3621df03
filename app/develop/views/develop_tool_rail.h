#pragma once

// The strip at the Develop workspace's trailing edge that switches the tool
// shown: Edit, Crop, Masks and Heal, a divider, and Presets, which opens the
// presets drawer and closes it back to the last tool. Buttons grey out while
// no photo is open and name their shortcut in the tooltip.

#include "kit/views/motion.h"
#include "kit/views/pressable_button.h"

#include <QWidget>

#include <optional>

namespace vornel::shell {
struct AppCommand;
}

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class RailButton : public kit::PressableButton {
  Q_OBJECT

 public:
  RailButton(const QString &icon, const QString &title, const std::optional<QString> &shortcut,
             QWidget *parent = nullptr);

  void setActive(bool active);
  bool isActive() const { return active_; }
  // Disabled buttons ignore clicks and hovering and are drawn at 0.4.
  void setDisabledLook(bool disabled);
  QColor foreground() const;
  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;
  void hoverChanged() override;
  void changeEvent(QEvent *event) override;

 private:
  QString icon_;
  bool active_ = false;
  bool hovering_ = false;
  kit::AnimatedNumber hover_;
  kit::AnimatedNumber activeLook_;
};

class DevelopToolRail : public QWidget {
  Q_OBJECT

 public:
  explicit DevelopToolRail(session::EditSession &session, QWidget *parent = nullptr);

  // The buttons in rail order: the four tools, then Presets.
  QList<RailButton *> buttons() const { return buttons_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void refresh();

  session::EditSession &session_;
  QList<RailButton *> buttons_;
  // The command of each button, same order.
  QList<const shell::AppCommand *> commands_;
};

}  // namespace vornel::develop
