#pragma once

// The caption of presentation mode: a small pill naming the photo on show,
// with its stars and flag, that fades out by itself a moment after each new
// photo comes up.

#include "photos/photo_cull_state.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QGraphicsOpacityEffect;

namespace vornel::kit {
class AnimatedNumber;
}

namespace vornel::library {

class LibraryStore;

class PresentationMicroline : public QWidget {
  Q_OBJECT

 public:
  explicit PresentationMicroline(QWidget *parent = nullptr);
  ~PresentationMicroline() override;

  // A new name shows the pill again for the whole dwell.
  void setName(const QString &name);
  // Redraws the marks without showing the pill again.
  void setCull(const PhotoCullState &cull);

  const QString &name() const { return name_; }
  // Whether the pill is meant to be seen (its opacity heads for 1).
  bool isShowing() const { return showing_; }
  const QTimer &dwellTimer() const { return dwell_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  void restartDwell();
  void setShowing(bool showing);
  void refreshSummary();

  QString name_;
  PhotoCullState cull_;
  bool showing_ = true;
  QTimer dwell_;
  QGraphicsOpacityEffect *opacity_;
  std::unique_ptr<kit::AnimatedNumber> fade_;
};

// The canvas layer that holds the caption: bottom centre, 30 above the
// bottom edge, while presentation mode is on and a photo is open. It takes
// no clicks.
class PresentationCaptionLayer : public QWidget {
  Q_OBJECT

 public:
  explicit PresentationCaptionLayer(LibraryStore &library, QWidget *parent = nullptr);

  PresentationMicroline &microline() const { return *microline_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void follow();
  void place();

  LibraryStore &library_;
  PresentationMicroline *microline_;
};

}  // namespace vornel::library
