#pragma once

#include <QObject>
#include <QPointer>

class QSplitter;
class QVariantAnimation;

namespace vornel::shell {

// Opens and closes the sidebar column (the splitter's first widget) with
// the surface motion, at once under Reduce Motion, and reports when the
// user drags it shut or open. A closed column is hidden; one the user
// dragged shut stays collapsed, so its handle can drag it open again.
class SidebarColumnControl : public QObject {
  Q_OBJECT

 public:
  explicit SidebarColumnControl(QSplitter *splitter, QObject *parent = nullptr);

  bool isShown() const { return shown_; }
  void setShown(bool shown);
  // The width the column opens to: the last one the user left it at.
  int openWidth() const { return openWidth_; }

 signals:
  // The user dragged the column shut (false) or open (true).
  void userToggled(bool shown);

 private:
  void userMoved();
  void jump();
  void resize(int width);

  QSplitter *splitter_;
  QPointer<QVariantAnimation> running_;
  bool shown_ = false;
  int openWidth_;
};

}  // namespace vornel::shell
