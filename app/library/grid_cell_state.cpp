/*
 * Turns a photo and its marks into the state a cell paints, choosing between a graded image and a
 * file thumbnail. A graded image wins and cancels the running load; otherwise startLoad asks the
 * loader, which either returns an image at once or delivers it later through loaded(). Both ways
 * end in showLoaded, which starts the fade. currentPhotoId_ ties late results to the photo shown.
 */
#include "library/grid_cell_state.h"

#include "kit/badges.h"

namespace vornel::library {

GridCellState::GridCellState(ThumbnailProvider &provider, QObject *parent) : QObject(parent), loader_(provider) {
  connect(&loader_, &ThumbnailLoader::loaded, this, &GridCellState::loaded);
}

void GridCellState::configure(const LibraryPhoto &photo, double thumbSize, bool isSelected, bool showFormatBadge,
                              const std::optional<QImage> &gradedImage, const PhotoCullState &cull, bool isSoft) {
  filename_ = photo.filename;
  selected_ = isSelected;
  const kit::SourceFormat format = kit::sourceFormatFromExtension(photo.ext);
  hasFormatBadge_ = showFormatBadge && format != kit::SourceFormat::Jpeg;
  formatText_ = hasFormatBadge_ ? kit::badgeLabel(format) : QString();
  hasSoftBadge_ = isSoft;
  // Must run before startLoad: a thumbnail that is at hand starts its fade there at opacity 0, and
  // this call would end that fade.
  applyCull(cull);
  currentUrl_ = photo.url;
  // Twice the cell size, cut to a whole number: 160 gives 320. It is kept for later reloads, which
  // are not given a size.
  maxPixel_ = static_cast<int>(2 * thumbSize);
  if (gradedImage && !gradedImage->isNull()) {
    showGraded(*gradedImage);
  } else if (currentPhotoId_ != photo.id || imageIsGraded_) {
    image_ = QImage();
    imageIsGraded_ = false;
    // Set before the load, because an image returned at once emits changed() and listeners then
    // read this id.
    currentPhotoId_ = photo.id;
    startLoad(photo.url, photo.id, maxPixel_);
  }
  currentPhotoId_ = photo.id;
  emit changed();
}

void GridCellState::updateState(bool isSelected, const std::optional<QImage> &gradedImage, const PhotoCullState &cull,
                                bool isSoft) {
  selected_ = isSelected;
  if (gradedImage && !gradedImage->isNull()) {
    showGraded(*gradedImage);
  } else if (imageIsGraded_ && currentPhotoId_) {
    // The graded look was evicted (its photo was rewritten): the file
    // thumbnail is what the photo looks like now.
    image_ = QImage();
    imageIsGraded_ = false;
    startLoad(currentUrl_, *currentPhotoId_, maxPixel_);
  }
  hasSoftBadge_ = isSoft;
  applyCull(cull);
  emit changed();
}

void GridCellState::reloadFileThumbnail() {
  if (!currentPhotoId_ || imageIsGraded_) return;
  image_ = QImage();
  emit changed();
  startLoad(currentUrl_, *currentPhotoId_, maxPixel_);
}

void GridCellState::prepareForReuse() {
  // Cancelled first, so that no load of the old photo can fill the cell once it is cleared.
  loader_.cancelAll();
  currentPhotoId_.reset();
  currentUrl_ = QUrl();
  image_ = QImage();
  imageIsGraded_ = false;
  thumbOpacity_ = 1;
  emit fadeStopped();
  flag_ = CullFlag::none;
  rating_ = 0;
  unreadableMarks_.clear();
  selected_ = false;
  hasFormatBadge_ = false;
  hasSoftBadge_ = false;
  hovering_ = false;
  filename_.clear();
  formatText_.clear();
  emit changed();
}

void GridCellState::setUnreadableMarks(const QString &why) {
  if (unreadableMarks_ == why) return;
  unreadableMarks_ = why;
  emit changed();
}

QString GridCellState::toolTip() const { return unreadableMarks_; }

void GridCellState::setHovering(bool hovering) {
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  emit changed();
}

void GridCellState::setThumbOpacity(double opacity) {
  thumbOpacity_ = opacity;
  emit changed();
}

void GridCellState::applyCull(const PhotoCullState &cull) {
  const bool wasRejected = isRejected();
  flag_ = cull.flag;
  rating_ = cull.rating;
  // The second test also catches a fade under way: at 0.3 on the way to 1, a refresh jumps to 1
  // and stops the fade.
  if (wasRejected != isRejected() || thumbOpacity_ != restingOpacity()) {
    thumbOpacity_ = restingOpacity();
    emit fadeStopped();
  }
}

void GridCellState::showGraded(const QImage &image) {
  // A file thumbnail still on its way must not replace the graded look.
  loader_.cancelAll();
  image_ = image;
  imageIsGraded_ = true;
}

void GridCellState::startLoad(const QUrl &file, const QString &photoId, int maxPixel) {
  // The cell shows one photo at a time.
  loader_.cancelAll();
  if (const std::optional<QImage> image = loader_.load(photoId, file, maxPixel)) showLoaded(*image);
}

void GridCellState::loaded(const QString &photoId, const QImage &image) {
  // An empty id equals no string, so a cell cleared for reuse drops the result too.
  if (currentPhotoId_ != photoId || imageIsGraded_) return;
  showLoaded(image);
}

void GridCellState::showLoaded(const QImage &image) {
  if (image.isNull()) return;
  image_ = image;
  // Set to 0 before changed(), so the new image is not painted at full strength ahead of its fade.
  thumbOpacity_ = 0;
  emit changed();
  emit fadeRequested();
}

}  // namespace vornel::library
