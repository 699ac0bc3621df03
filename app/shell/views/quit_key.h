#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>

namespace vornel::shell {

// The quit keys quit from every window of the program, from its questions
// and choosers too, not only where the menu bar is: watching the whole
// application, it takes them before any window's shortcuts or widgets see
// them.
class QuitKey : public QObject {
  Q_OBJECT

 public:
  QuitKey(QKeySequence keys, std::function<void()> quit, QObject *parent = nullptr);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QKeySequence keys_;
  std::function<void()> quit_;
};

}  // namespace vornel::shell
