#pragma once

#include <QWidget>

class QButtonGroup;

namespace vornel::library {
class LibraryStore;
}

namespace vornel::workspace {

// Library | Develop, 156 px wide, following the store's module both ways.
class ModuleSwitcher : public QWidget {
  Q_OBJECT

 public:
  static constexpr int switcherWidth = 156;

  explicit ModuleSwitcher(library::LibraryStore &store, QWidget *parent = nullptr);

  QButtonGroup *segments() const { return segments_; }

 private:
  void sync();

  library::LibraryStore &store_;
  QButtonGroup *segments_;
};

}  // namespace vornel::workspace
