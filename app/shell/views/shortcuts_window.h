#pragma once

#include <QScrollArea>

namespace vornel::shell {

// The "shortcuts" window: the reference sheet of keyboard shortcuts, read
// only, scrolling without scroll bars when it is taller than the window.
class ShortcutsWindow : public QScrollArea {
 public:
  static constexpr int windowWidth = 420;
  static constexpr int windowHeight = 560;
  // The keys column is at least this wide, so every label starts at one x.
  static constexpr int keysColumnWidth = 96;

  explicit ShortcutsWindow(QWidget *parent = nullptr);
};

}  // namespace vornel::shell
