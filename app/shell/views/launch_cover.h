#pragma once

#include <QWidget>

namespace vornel::shell {

// Covers the workspace in the window colour when it first appears and
// dissolves into it. No application icon ships, so the cover is the colour
// alone. It never takes a click.
class LaunchCover : public QWidget {
  Q_OBJECT

 public:
  // Null under Reduce Motion: then there is never a cover.
  static LaunchCover *coverIfMotion(QWidget *workspace);

  // Starts the dissolve after a short pause; the cover deletes itself when
  // it is gone, at once when motion was reduced meanwhile.
  void dissolve();

  static constexpr int dissolveDelayMs = 100;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  explicit LaunchCover(QWidget *workspace);
  void fade();

  bool dissolving_ = false;
  // 1 until the dissolve, then down to 0.
  double opacity_ = 1.0;
};

}  // namespace vornel::shell
