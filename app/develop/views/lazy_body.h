#pragma once

// A section body whose content exists only while the section is open: made
// when it is shown, destroyed when it is hidden, so a closed section costs
// nothing (a live histogram in a closed Scope does not run).

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vornel::develop {

class LazyBody : public QWidget {
  Q_OBJECT

 public:
  // `make` may give none: the body is then empty.
  LazyBody(std::function<QWidget *()> make, QMargins margins, QWidget *parent = nullptr);

  // Makes or destroys the content.
  void setOpen(bool open);
  bool isOpen() const { return open_; }
  QWidget *content() const { return content_; }

 protected:
  // Shown or hidden by its owner (not with an ancestor): opens or closes.
  bool event(QEvent *event) override;

 private:
  std::function<QWidget *()> make_;
  QPointer<QWidget> content_;
  bool open_ = false;
};

}  // namespace vornel::develop
