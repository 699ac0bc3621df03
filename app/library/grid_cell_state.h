#pragma once

// What one cell of the library grid shows: the photo's thumbnail (its graded
// look, else its file thumbnail loaded through the provider), its selection,
// name, badges, flag and stars. The grid keeps one per visible item and
// reuses them; the widget paints from it.

#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"
#include "library/thumbnail_loader.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::library {

class GridCellState : public QObject {
  Q_OBJECT

 public:
  // The thumbnail opacity of a rejected photo.
  static constexpr double rejectDim = 0.4;

  explicit GridCellState(ThumbnailProvider &provider, QObject *parent = nullptr);

  // Fills the cell for a photo; loads its file thumbnail unless it has a
  // graded one or already shows this photo.
  void configure(const LibraryPhoto &photo, double thumbSize, bool isSelected, bool showFormatBadge,
                 const std::optional<QImage> &gradedImage, const PhotoCullState &cull, bool isSoft);
  // Refreshes a cell that already shows its photo. A graded image that went
  // away gives way to the file thumbnail.
  void updateState(bool isSelected, const std::optional<QImage> &gradedImage, const PhotoCullState &cull, bool isSoft);
  // The photo's file changed under its file thumbnail: the cell lets go of
  // it and loads the thumbnail anew (a graded look stays until its owner
  // replaces it).
  void reloadFileThumbnail();
  // Before the cell shows another photo: nothing of this one may arrive later.
  void prepareForReuse();
  void setHovering(bool hovering);
  // The photo's marks are not shown, for the reason `why` says (empty: they
  // are): the cell says so where its stars would be, rather than show it
  // unmarked.
  void setUnreadableMarks(const QString &why);
  // Written by the widget's fade.
  void setThumbOpacity(double opacity);

  const std::optional<QString> &currentPhotoId() const { return currentPhotoId_; }
  const QImage &image() const { return image_; }
  bool showsGradedImage() const { return imageIsGraded_; }
  bool placeholderVisible() const { return currentPhotoId_.has_value() && image_.isNull(); }
  bool selectionRingVisible() const { return selected_; }
  bool isHovering() const { return hovering_; }
  const QString &filename() const { return filename_; }
  bool filenameVisible() const { return hovering_; }
  const QString &formatText() const { return formatText_; }
  bool formatBadgeVisible() const { return hasFormatBadge_ && hovering_; }
  bool softBadgeVisible() const { return hasSoftBadge_ && hovering_; }
  CullFlag flag() const { return flag_; }
  int starCount() const { return rating_; }
  bool marksUnreadable() const { return !unreadableMarks_.isEmpty(); }
  // What the cell's tooltip says: why its warning sign shows, or nothing.
  QString toolTip() const;
  bool isRejected() const { return flag_ == CullFlag::reject; }
  double thumbOpacity() const { return thumbOpacity_; }
  double restingOpacity() const { return isRejected() ? rejectDim : 1.0; }

 signals:
  // Anything shown changed.
  void changed();
  // A file thumbnail arrived: fade it in from 0 to restingOpacity().
  void fadeRequested();
  // The opacity was set outright; a running fade stops.
  void fadeStopped();

 private:
  void applyCull(const PhotoCullState &cull);
  void showGraded(const QImage &image);
  void startLoad(const QUrl &file, const QString &photoId, int maxPixel);
  void loaded(const QString &photoId, const QImage &image);
  // A file thumbnail for the photo shown: it fades in; nothing shows none.
  void showLoaded(const QImage &image);

  // Owned by the cell, so a load finishing after the cell is gone reaches
  // nothing.
  ThumbnailLoader loader_;
  std::optional<QString> currentPhotoId_;
  QUrl currentUrl_;
  int maxPixel_ = 0;
  QImage image_;
  bool imageIsGraded_ = false;
  bool selected_ = false;
  bool hovering_ = false;
  QString filename_;
  QString formatText_;
  bool hasFormatBadge_ = false;
  bool hasSoftBadge_ = false;
  CullFlag flag_ = CullFlag::none;
  int rating_ = 0;
  QString unreadableMarks_;
  double thumbOpacity_ = 1;
};

}  // namespace vornel::library
