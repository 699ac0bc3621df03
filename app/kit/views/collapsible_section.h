#pragma once

#include "kit/binding.h"
#include "kit/views/motion.h"

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace vornel::kit {

class SymbolButton;

// A plain caption above a group of controls, in capitals.
class SectionLabel : public QWidget {
  Q_OBJECT

 public:
  explicit SectionLabel(const QString &text, QWidget *parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString text_;
};

// The clickable header row of a foldable group: chevron, symbol, title, the
// edited dot and a reset affordance, with a context menu. Alt-click (or
// Ctrl+Alt-click, where the window manager takes Alt) solos the group when it
// can.
class SectionHeaderButton : public QAbstractButton {
  Q_OBJECT

 public:
  struct Options {
    QString systemImage{};
    bool touched = false;
    std::optional<QFont> titleFont{};
    bool uppercased = true;
    std::function<void()> onReset{};
    std::function<void()> onSolo{};
    std::function<void()> onExpandAll{};
  };

  SectionHeaderButton(const QString &title, Binding<bool> expanded, Options options, QWidget *parent = nullptr);

  void setTouched(bool touched);
  bool isTouched() const { return options_.touched; }
  // Re-reads the bound open state.
  void refresh();

  // The context menu's entries, in order; empty when there are no actions.
  std::unique_ptr<QMenu> makeContextMenu();
  SymbolButton *resetAffordance() const { return reset_; }
  // The edited dot's place (empty when not touched), for its tooltip.
  QRectF dotRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void activate(Qt::KeyboardModifiers modifiers);
  QString shownTitle() const;
  QFont titleFont() const;
  void updateReset();

  QString title_;
  Binding<bool> expanded_;
  Options options_;
  SymbolButton *reset_ = nullptr;
  bool hovering_ = false;
  AnimatedNumber hover_;
  AnimatedNumber chevron_;  // 0 closed, 1 open
  AnimatedNumber dot_;
};

// A header and a body whose open state is kept in the settings under
// "vornel.section.expanded." + its storage key (the title by default), so
// every view with the same key opens and closes with it and the state
// survives relaunch. "Solo" opens one group of a family of titles and
// closes the others through their keys.
class CollapsibleSection : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString systemImage{};
    QString storageKey{};  // empty: the title
    bool initiallyExpanded = true;
    bool touched = false;
    QStringList soloTitles{};
    std::optional<QFont> titleFont{};
    bool uppercased = true;
    std::function<void()> onReset{};
  };

  CollapsibleSection(const QString &title, QWidget *body, Options options, QWidget *parent = nullptr);

  bool isExpanded() const;
  void setExpanded(bool expanded);
  void setTouched(bool touched);
  SectionHeaderButton *header() const { return header_; }
  QWidget *body() const { return body_; }
  const QString &storageKey() const { return storageKey_; }

 private:
  void solo(const std::optional<QString> &only);
  void follow(const std::optional<MotionSpec> &motion);

  QString title_;
  QString storageKey_;
  Options options_;
  SectionHeaderButton *header_ = nullptr;
  QWidget *body_ = nullptr;
};

}  // namespace vornel::kit
