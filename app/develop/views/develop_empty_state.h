#pragma once

// What the Develop canvas shows while no photo is open: a title with its
// symbol, a line on how to begin, and the Open Photo button.

#include <QWidget>

#include <functional>

class QPushButton;

namespace vornel::develop {

class DevelopEmptyState : public QWidget {
  Q_OBJECT

 public:
  explicit DevelopEmptyState(std::function<void()> openPhoto, QWidget *parent = nullptr);

  QPushButton *openPhotoButton() const { return button_; }

 private:
  QPushButton *button_;
};

}  // namespace vornel::develop
